#include "Text.h"

#include <gtest/gtest.h>

namespace {

TEST(AppText, TrimAndLowerTouchOnlyAscii) {
    EXPECT_EQ(appbase::Trim(" \t\r\n 普通话 \n"), "普通话");
    EXPECT_EQ(appbase::Trim("\v x"), "\v x");
    EXPECT_EQ(appbase::ToLowerAscii("Result_Encoding=GB2312 \xC3\x84"),
              "result_encoding=gb2312 \xC3\x84");
}

TEST(AppText, KeyValueSplitsAtTheFirstEqualsSign) {
    struct Case {
        const char *item;
        bool ok;
        const char *key, *value;
    } cases[] = {
        {" model.zh_cn = /opt/a=b ", true, "model.zh_cn", "/opt/a=b"},
        {"engine=", true, "engine", ""},
        {" = scripted", false, "", ""},
        {"engine", false, "", ""},
    };
    for (const Case &c : cases) {
        std::string_view key, value;
        ASSERT_EQ(appbase::SplitKeyValue(c.item, &key, &value), c.ok) << c.item;
        if (c.ok) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
