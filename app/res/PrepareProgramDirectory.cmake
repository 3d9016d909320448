# Gives the program directory DIR what the program expects beside it: config/config.ini,
# config/sites.ini, the data of the semantic actions (area.txt, webSearch.txt), default_self.grm
# and word.log. Files that exist are left alone (they hold the user's data and changes).
#   cmake -DDIR=<program directory> -DSOURCE=<app/res> -P PrepareProgramDirectory.cmake
file(MAKE_DIRECTORY "${DIR}/config")
foreach(name config.ini sites.ini)
  if(NOT EXISTS "${DIR}/config/${name}")
    file(COPY "${SOURCE}/config/${name}" DESTINATION "${DIR}/config")
  endif()
endforeach()
foreach(name area.txt webSearch.txt)
  if(NOT EXISTS "${DIR}/${name}")
    file(COPY "${SOURCE}/${name}" DESTINATION "${DIR}")
  endif()
endforeach()
foreach(name default_self.grm word.log)
  if(NOT EXISTS "${DIR}/${name}")
    file(TOUCH "${DIR}/${name}")
  endif()
endforeach()
