// The parts of the semantic understanding: normalised text, dates, the grammar reader's checks,
// the matcher on a small grammar of its own, and the shape of the answers with the shipped data.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Dates.h"
#include "NormalText.h"
#include "SemanticEngine.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace msc::semantic;

// Every relative date in this file is read from this day, because both DatesAt and Ask pass it in.
const CivilDate kToday{2025, 3, 12};  // a Wednesday

Json::Value Parse(const std::string &text) {
    Json::Value root;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << text;
    return root;
}

// "text" is the folded form used for matching and "display" is the form reported back. Full-width
// letters, digits and spaces become ASCII. Spaces between Latin words collapse to one, and spaces
// next to Chinese disappear. Apostrophes are dropped and a hyphen becomes a space. A point inside
// a number, "+" and "&" are kept.
TEST(SemanticText, NormalisingFoldsWidthCaseAndPunctuation) {
    struct Case {
        const char *request, *text, *display;
    } cases[] = {
        {"明天，北京到上海的机票！", "明天北京到上海的机票", "明天北京到上海的机票"},
        {" Weather in  Shanghai? ", "weather in shanghai", "Weather in Shanghai"},
        {"打开 GitHub 网站", "打开github网站", "打开GitHub网站"},
        {"What's up", "whats up", "Whats up"},
        {"ＡＢＣ１２３　ｏｋ", "abc123 ok", "ABC123 ok"},
        {"3.5公斤, t-shirt", "3.5公斤t shirt", "3.5公斤t shirt"},
        {"《稻香》——周杰伦", "稻香周杰伦", "稻香周杰伦"},
        {"c++ 和 r&b", "c++和r&b", "c++和r&b"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        NormalText n = Normalise(c.request);
        EXPECT_EQ(Utf32ToUtf8(n.text), c.text) << c.request;
        EXPECT_EQ(Utf32ToUtf8(n.display), c.display) << c.request;
    }
}

// The phrase is normalised, then FindDates collects hits that start at position 0. Only hits that
// end at the end of the text are kept, meaning the whole phrase reads as one date. longest records
// the furthest end of any hit, so callers can see how much of a non-date was taken as a date.
std::vector<std::string> DatesAt(const std::string &text, CivilDate today, size_t *longest) {
    const std::u32string normal = NormalisePhrase(text);
    std::vector<DateHit> hits;
    FindDates(normal, 0, today, &hits);
    std::vector<std::string> dates;
    *longest = 0;
    for (const DateHit &h : hits) {
        if (h.end == normal.size())
            dates.push_back(FormatDate(h.date));
        *longest = std::max(*longest, h.end);
    }
    return dates;
}

// With today Wednesday 2025-03-12, 周五 gives Friday 03-14. 本周一 gives Monday 03-10 of the same week,
// even though that day is past. 3月5号 is already past, so it becomes 2026-03-05, and so does "march
// fifth". 5号 has passed this month, so it moves to April 5. 周末 gives Saturday 03-15, and "next
// week" gives Monday 03-17.
TEST(SemanticDates, ExpressionsReadRelativeToToday) {
    struct Case {
        const char *text, *date;
    } cases[] = {
        {"今天", "2025-03-12"},
        {"明天", "2025-03-13"},
        {"后天", "2025-03-14"},
        {"大后天", "2025-03-15"},
        {"周五", "2025-03-14"},
        {"星期三", "2025-03-12"},
        {"这周五", "2025-03-14"},
        {"本周一", "2025-03-10"},
        {"下周五", "2025-03-21"},
        {"下个星期一", "2025-03-17"},
        {"下下周一", "2025-03-24"},
        {"周末", "2025-03-15"},
        {"礼拜天", "2025-03-16"},
        {"3月5号", "2026-03-05"},
        {"三月十五号", "2025-03-15"},
        {"十二月三十一日", "2025-12-31"},
        {"2025年12月1日", "2025-12-01"},
        {"二〇二六年一月二号", "2026-01-02"},
        {"明年3月5号", "2026-03-05"},
        {"5号", "2025-04-05"},
        {"20号", "2025-03-20"},
        {"下个月3号", "2025-04-03"},
        {"三天后", "2025-03-15"},
        {"过两天", "2025-03-14"},
        {"明天下午三点半", "2025-03-13"},
        {"今晚", "2025-03-12"},
        {"国庆节", "2025-10-01"},
        {"元旦", "2026-01-01"},
        {"tomorrow", "2025-03-13"},
        {"the day after tomorrow", "2025-03-14"},
        {"friday", "2025-03-14"},
        {"this friday", "2025-03-14"},
        {"next friday", "2025-03-21"},
        {"next week", "2025-03-17"},
        {"march fifth", "2026-03-05"},
        {"march 20th", "2025-03-20"},
        {"the 25th of april", "2025-04-25"},
        {"april twenty first", "2025-04-21"},
        {"the 25th", "2025-03-25"},
        {"in three days", "2025-03-15"},
        {"tomorrow morning", "2025-03-13"},
        {"christmas", "2025-12-25"},
    };
    for (const Case &c : cases) {
        size_t longest;
        const std::vector<std::string> dates = DatesAt(c.text, kToday, &longest);
        ASSERT_FALSE(dates.empty()) << c.text;
        // The last hit that spans the whole phrase is the one checked.
        EXPECT_EQ(dates.back(), c.date) << c.text;
    }
}

TEST(SemanticDates, MonthAndYearEndsLeapDaysAndImpossibleDates) {
    size_t longest;
    // Relative days roll over month and year ends: 后天 from 2025-12-30 gives 2026-01-01, and 明天
    // from 2024-02-28 lands on a leap day.
    EXPECT_EQ(DatesAt("后天", {2025, 12, 30}, &longest), std::vector<std::string>{"2026-01-01"});
    EXPECT_EQ(DatesAt("明天", {2024, 2, 28}, &longest), std::vector<std::string>{"2024-02-29"});
    EXPECT_EQ(DatesAt("下周一", {2025, 12, 31}, &longest), std::vector<std::string>{"2026-01-05"});
    // From 2025-03-01 the next 29 February skips 2026 and 2027 and lands in 2028.
    EXPECT_EQ(DatesAt("2月29号", {2025, 3, 1}, &longest), std::vector<std::string>{"2028-02-29"});
    // A 31st in a month of 30 days is the next month that has one.
    EXPECT_EQ(DatesAt("31号", {2025, 4, 5}, &longest), std::vector<std::string>{"2025-05-31"});
    // An explicit date that cannot exist gives no date at all rather than moving to another one,
    // as 2025年2月29日 shows.
    for (const char *impossible : {"2月30号", "13月1号", "2025年2月29日", "32号", "in 0 days"})
        EXPECT_TRUE(DatesAt(impossible, kToday, &longest).empty()) << impossible;
    // Words that only begin like a date are no date: 周杰伦, 十一月 alone, "may i".
    for (const char *word : {"周杰伦", "may i", "monday's child"}) {
        DatesAt(word, kToday, &longest);
        // Each word may yield a partial hit, such as a leading 周, but never one that covers the
        // whole word.
        EXPECT_LT(longest, NormalisePhrase(word).size()) << word;
    }
    // The weekday of Wednesday 2025-03-12 is 3. The next line takes a leap day through the day
    // count and back again.
    EXPECT_EQ(Weekday({2025, 3, 12}), 3);
    EXPECT_EQ(CivilFromDays(DaysFromCivil({2000, 2, 29})), (CivilDate{2000, 2, 29}));
}

// A grammar folder of its own in a temporary directory.
class GrammarFolder : public testing::Test {
  protected:
    // Gazetteer rows have seven tab-separated fields, and empty fields are allowed. The first
    // field is the value a match yields, and the later fields hold further ways to say the city. A
    // "#" line is a comment. A lexicon row lists "|"-separated phrases, then the value they stand
    // for.
    void SetUp() override {
        Write("cities.tsv",
              "# test gazetteer\n北京\tmunicipality\t北京\t北京市\tbei jing\tpeking\t\n"
              "上海\tmunicipality\t上海\t上海市\tshang hai\t\t\n");
        Write("sites.tsv", "百度|baidu\thttps://www.baidu.com\n");
    }
    void Write(const std::string &name, const std::string &text) {
        // Binary mode writes the bytes exactly as given, with no newline translation, which keeps
        // line numbers and field splits predictable.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    // Loads `grammar`; the error text, empty on success.
    std::string Load(const std::string &grammar) {
        // The grammar is written under kGrammarFile beside the data files, and the whole folder is
        // then loaded into the fixture's single engine.
        Write(kGrammarFile, grammar);
        std::string error;
        return engine_.Load(dir_.string(), &error) ? "" : error;
    }

    Json::Value Ask(const std::string &request) {
        return Parse(engine_.Understand(request, kToday));
    }

    qvtest::TempDir temp_{"semantic-test"};
    const fs::path dir_ = temp_.Path();
    SemanticEngine engine_;
};

TEST_F(GrammarFolder, BrokenGrammarsAreRefusedNamingFileAndLine) {
    const std::string head = "gazetteer city = cities.tsv\nlexicon site = sites.tsv\n";
    struct Case {
        std::string grammar, error;
    } cases[] = {
        {head + "service flight\n  pattern 去 {endLoc.city:cty}\n",
         "semantic.grammar:4: unknown slot type 'cty'"},
        {head + "frobnicate\n", "semantic.grammar:3: unknown statement 'frobnicate'"},
        {head + "service flight\n  pattern 去 <dest>\n",
         "semantic.grammar:4: <dest> is not defined"},
        {head + "service flight\n  pattern 去 [{endLoc.city:city}\n",
         "semantic.grammar:4: '[' is not closed"},
        {head + "service flights\n", "semantic.grammar:3: 'flights' is not a service"},
        {head + "service flight\n  pattern {a:text} {b:text}\n",
         "semantic.grammar:4: a pattern needs a word or a typed slot"},
        {head + "pattern 去 {endLoc.city:city}\n",
         "semantic.grammar:3: 'pattern' outside a service"},
        {head + "service flight\n  weight lots\n", "semantic.grammar:4: weight needs a number"},
        {head + "service flight\n  pattern 去 (北京 | ) 吧\n",
         "semantic.grammar:4: an empty alternative"},
        {head + "service website\n  pattern 打开 {url:site} => @webPage.url = $link\n",
         "semantic.grammar:4: $link is no slot of this pattern"},
        {head + "service flight\n  pattern 去 {endLoc..city:city}\n",
         "semantic.grammar:4: 'endLoc..city' is no slot path"},
        {head + "define x = 去\ndefine x = 到\n", "semantic.grammar:4: <x> is defined twice"},
        // A fragment can only use those above it, so none refers to itself.
        {head + "define x = 去 <x>\n", "semantic.grammar:3: <x> is not defined"},
        {head + "service flight\nservice flight\n",
         "semantic.grammar:4: service flight has a second block"},
        {head + "lexicon more = missing.tsv\n", "semantic.grammar:3: missing.tsv: cannot be read"},
        {head + "lexicon text = sites.tsv\n", "'text' is a built-in slot type"},
        {head + "service flight\n  pattern 去 北京 => startLoc.city\n", "expected PATH = VALUE"},
        {head + "service website\n  pattern 打开 {url:site:value}\n",
         "semantic.grammar:4: expected {PATH:TYPE} or {PATH:TYPE:said}"},
        {head, "semantic.grammar: has no pattern"},
    };
    for (const Case &c : cases) {
        // Messages are matched as substrings, so cases such as "'text' is a built-in slot type"
        // pass whatever prefix the message carries.
        const std::string error = Load(c.grammar);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.grammar << "\ngave: " << error;
    }
}

TEST_F(GrammarFolder, BrokenDataFilesAreRefusedNamingFileAndLine) {
    const std::string grammar =
        "lexicon site = sites.tsv\nservice website\n  pattern 打开 {url:site}\n";
    struct Case {
        const char *file, *text, *error;
    } cases[] = {
        {"sites.tsv", "百度\thttps://www.baidu.com\n# a comment\n百度\thttps://baidu.cn\n",
         "sites.tsv:3: '百度' already stands for 'https://www.baidu.com' (sites.tsv:1)"},
        {"sites.tsv", "百度\thttps://www.baidu.com\t0\n",
         "sites.tsv:1: the weight must be a number"},
        {"sites.tsv", "百度\ta\t1\tmore\n", "sites.tsv:1: expected at most 3 fields"},
        {"sites.tsv", "百度|！！\thttps://www.baidu.com\n", "sites.tsv:1: an empty phrase"},
    };
    for (const Case &c : cases) {
        Write(c.file, c.text);
        const std::string error = Load(grammar);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\ngave: " << error;
    }
    // A gazetteer row needs all seven fields, and its second field must be a known kind; SetUp's
    // rows show that "municipality" is accepted.
    Write("cities.tsv", "北京\tmunicipality\t北京\n");
    EXPECT_NE(Load("gazetteer city = cities.tsv\n").find("cities.tsv:1: expected 7 fields"),
              std::string::npos);
    Write("cities.tsv", "北京\tcapital\t北京\t\tbei jing\t\t\n");
    EXPECT_NE(Load("gazetteer city = cities.tsv\n").find("cities.tsv:1: unknown kind 'capital'"),
              std::string::npos);
}

TEST_F(GrammarFolder, PatternsFillersAssignmentsAndDefaults) {
    // "[...]" marks an optional part, "[...]*" a part that may repeat, "|" separates alternatives
    // and "<name>" inserts a define. lead and tail list words that may open or close a request. A
    // default fills a slot the request leaves unsaid. "@" assigns to a top-level member of the
    // answer and "$" reads a slot. script($content, zh, en) picks zh or en from the script of the
    // content. The none block, with weight 5, claims 翻译你 ahead of the translation pattern.
    ASSERT_EQ(Load("gazetteer city = cities.tsv\n"
                   "lexicon site = sites.tsv\n"
                   "lead 请 | please\n"
                   "tail 吧 | thanks\n"
                   "service flight\n"
                   "  default startLoc.city = CURRENT_CITY\n"
                   "  define when = {startDate.date:date}\n"
                   "  pattern [<when> | 的]* [从 {startLoc.city:city}] 到 {endLoc.city:city} "
                   "[<when> | 的]* 机票\n"
                   "  pattern flights [from {startLoc.city:city}] to {endLoc.city:city} "
                   "[{startDate.date:date}]\n"
                   "service weather\n"
                   "  pattern [{_:date}] {location.cityAddr:city} 天气\n"
                   "service website\n"
                   "  default @webPage.url = $url\n"
                   "  pattern 打开 {url:site}\n"
                   "  pattern 上 {url:site:said}\n"
                   "service translation\n"
                   "  default source = script($content, zh, en)\n"
                   "  pattern 翻译 {content:text} => target = fr\n"
                   "service none\n"
                   "  weight 5\n"
                   "  pattern 翻译 你\n"),
              "");
    Json::Value a = Ask("请明天从北京到上海的机票吧");
    EXPECT_EQ(a["rc"], 0);
    EXPECT_EQ(a["service"], "flight");
    EXPECT_EQ(a["semantic"]["slots"]["startLoc"]["city"], "北京");
    EXPECT_EQ(a["semantic"]["slots"]["endLoc"]["city"], "上海");
    EXPECT_EQ(a["semantic"]["slots"]["startDate"]["date"], "2025-03-13");
    // "text" echoes the request exactly as it was given, including the lead and tail words.
    EXPECT_EQ(a["text"], "请明天从北京到上海的机票吧");
    // Modifiers in any order; the default fills the unsaid departure.
    a = Ask("到上海的明天的机票");
    // No departure is said, so the default CURRENT_CITY fills startLoc.city.
    EXPECT_EQ(a["semantic"]["slots"]["startLoc"]["city"], "CURRENT_CITY");
    EXPECT_EQ(a["semantic"]["slots"]["startDate"]["date"], "2025-03-13");
    // "please" and "thanks" are taken as lead and tail. The gazetteer aliases peking and "shang
    // hai" yield the first fields, 北京 and 上海.
    a = Ask("please flights from peking to shang hai thanks");
    EXPECT_EQ(a["semantic"]["slots"]["startLoc"]["city"], "北京");
    EXPECT_EQ(a["semantic"]["slots"]["endLoc"]["city"], "上海");
    // A slot named _ is matched and dropped.
    a = Ask("明天北京天气");
    EXPECT_EQ(a["semantic"]["slots"], Parse(R"({"location":{"cityAddr":"北京"}})"));
    a = Ask("打开baidu");
    // The default "@webPage.url = $url" copies the url slot to the top-level webPage member.
    EXPECT_EQ(a["webPage"]["url"], "https://www.baidu.com");
    EXPECT_EQ(a["semantic"]["slots"]["url"], "https://www.baidu.com");
    // :said keeps the words of the request instead of the phrase's value.
    EXPECT_EQ(Ask("上 Baidu")["semantic"]["slots"]["url"], "Baidu");
    a = Ask("翻译 Good Morning");
    // Latin content yields source en from the script() default, and target fr comes from the
    // pattern's own assignment.
    EXPECT_EQ(a["semantic"]["slots"],
              Parse(R"({"content":"Good Morning","source":"en","target":"fr"})"));
    EXPECT_EQ(Ask("翻译你好")["semantic"]["slots"]["source"], "zh");
    // The none block answers "not a command"; so do unknown words, a word inside another word,
    // and a city that is not where the pattern wants one.
    for (const char *talk :
         {"翻译你", "打开新浪", "打开baiduyun", "到上海的火车", "flights to shanghaixx", ""}) {
        a = Ask(talk);
        // An answer that is not understood keeps only rc and text.
        EXPECT_EQ(a["rc"], kNotUnderstood) << talk;
        EXPECT_FALSE(a.isMember("service")) << talk;
        EXPECT_FALSE(a.isMember("semantic")) << talk;
        EXPECT_EQ(a["text"], talk);
    }
}

class ShippedData : public testing::Test {
  protected:
    // One engine is loaded from MSC_SEMANTIC_DATA_DIR for the whole suite and shared by every
    // test, then deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        std::string error;
        engine_ = new SemanticEngine;
        ASSERT_TRUE(engine_->Load(MSC_SEMANTIC_DATA_DIR, &error)) << error;
    }
    static void TearDownTestSuite() { delete engine_; }
    static Json::Value Ask(const std::string &request) {
        return Parse(engine_->Understand(request, kToday));
    }
    static SemanticEngine *engine_;
};
SemanticEngine *ShippedData::engine_ = nullptr;

// Each service answers with exactly the slots the program's action reads, nested as it reads
// them, and the top members it reads (operation, webPage).
TEST_F(ShippedData, AnswersCarryExactlyWhatTheProgramReads) {
    struct Case {
        // The slots are compared as whole JSON values, so any extra slot fails the case. The key
        // order in these strings does not matter, because jsoncpp compares objects by key.
        const char *request, *service, *slots;
    } cases[] = {
        {"打开知乎", "website", R"({"url":"https://www.zhihu.com"})"},
        {"附近的加油站", "map", R"({"location":{"city":"CURRENT_CITY","poi":"加油站"}})"},
        {"去机场怎么走", "map", "{}"},
        {"茅台股价", "stock", R"({"code":"sh600519"})"},
        {"明天北京天气怎么样", "weather", R"({"location":{"cityAddr":"北京"}})"},
        {"附近的餐厅", "restaurant", R"({"location":{"city":"CURRENT_CITY"}})"},
        {"下周五北京到上海的机票", "flight",
         R"({"startLoc":{"city":"北京"},"endLoc":{"city":"上海"},"startDate":{"date":"2025-03-21"}})"},
        {"去杭州的高铁", "train",
         R"({"startLoc":{"city":"CURRENT_CITY"},"endLoc":{"city":"杭州"}})"},
        {"把你好翻译成法语", "translation", R"({"source":"zh","target":"fr","content":"你好"})"},
        {"我想看周星驰的电影", "video", R"({"actor":"周星驰"})"},
        {"来点摇滚乐", "music", R"({"category":"摇滚"})"},
        {"明天上海的汉庭", "hotel",
         R"({"location":{"city":"上海"},"name":"汉庭","checkinDate":{"date":"2025-03-13"}})"},
        {"百度一下人工智能", "websearch", R"({"keywords":"人工智能"})"},
        {"红烧肉怎么做", "cookbook", R"({"dishName":"红烧肉"})"},
        {"买一件T恤", "buy_goods", R"({"name":"T恤","type":"cloth"})"},
    };
    for (const Case &c : cases) {
        const Json::Value a = Ask(c.request);
        EXPECT_EQ(a["rc"], 0) << c.request;
        EXPECT_EQ(a["service"], c.service) << c.request;
        EXPECT_EQ(a["semantic"]["slots"], Parse(c.slots)) << c.request;
        EXPECT_EQ(a["text"], c.request);
        // operation appears only in map answers and webPage only in website answers.
        EXPECT_EQ(a.isMember("operation"), std::string(c.service) == "map") << c.request;
        EXPECT_EQ(a.isMember("webPage"), std::string(c.service) == "website") << c.request;
    }
    EXPECT_EQ(Ask("附近的加油站")["operation"], "POSITION");
    EXPECT_EQ(Ask("去机场怎么走")["operation"], "ROUTE");
    EXPECT_EQ(Ask("打开知乎")["webPage"]["url"], "https://www.zhihu.com");
}

TEST_F(ShippedData, HostileRequestsGetAnAnswerThatIsJson) {
    // This builds 20000 bytes of "a" and spaces in turn, which is 10000 one-letter words.
    std::string huge(20000, 'a');
    for (size_t i = 1; i < huge.size(); i += 2)
        huge[i] = ' ';
    std::string chinese;
    // This repeats a city pair 3000 times, 18000 characters with no ending word.
    for (int i = 0; i < 3000; ++i)
        chinese += "北京到上海的";
    const std::string cases[] = {
        std::string("北京\xff\xfe到上海的机票"),  // bytes that are no UTF-8
        std::string("\0\0\0", 3),
        huge,
        chinese,
        std::string(500, '['),
        "打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开打开",
    };
    // However the request is built, the answer must still be a JSON object with a string "text".
    for (const std::string &request : cases) {
        const Json::Value a = Ask(request);
        EXPECT_TRUE(a.isObject()) << request.substr(0, 40);
        EXPECT_TRUE(a["text"].isString());
    }
    // Each byte that is not valid UTF-8 becomes one "?" in the echoed text.
    EXPECT_EQ(Ask("北京\xff到上海的机票")["text"], "北京?到上海的机票");
    EXPECT_EQ(Ask(huge)["rc"], kNotUnderstood);
}

}  // namespace
