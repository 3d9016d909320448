// Resource numbers and control ids of the custom-command window and its two pages.
#pragma once

constexpr int IDD_ADD_SHOW_DIALOG = 132;    // CAddShowDlg, "自定义功能"
constexpr int IDD_ADD_COMMAND_PAGE = 133;   // CAddCommandDlg
constexpr int IDD_SHOW_COMMAND_PAGE = 134;  // CShowCommandDlg

constexpr int IDC_COMMAND_TAB = 1000;
// The add page.
constexpr int IDC_WORD = 1001;
constexpr int IDC_TARGETS = 1002;
constexpr int IDC_ADDRESS = 1003;
constexpr int IDC_FOLDER = 1004;
constexpr int IDC_FILE = 1005;
constexpr int IDC_SAVE_COMMAND = 1006;
constexpr int IDC_DELETE_TARGET = 1007;
constexpr int IDC_CLEAR_TARGETS = 1008;
constexpr int IDC_ADD_ADDRESS = 1009;
constexpr int IDC_ADD_FOLDER = 1010;
constexpr int IDC_ADD_FILE = 1011;
// The list page.
constexpr int IDC_WORD_LIST = 1007;
constexpr int IDC_DELETE_WORD = 1006;
