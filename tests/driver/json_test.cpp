/*
 * Checks JSON quoting, the layout in which a Json value is dumped, and the stripping of quotes
 * from printed labels. The expectations compare whole output strings, so a change in spacing,
 * member order or number format fails here.
 */
#include "driver/json.h"

#include <gtest/gtest.h>

#include "driver/report.h"

// Labels hold whatever the file held: JSON text must stay valid for any of it.
TEST(Json, QuotesEveryString) {
    // The bytes of an invalid UTF-8 sequence turn into one U+FFFD (EF BF BD) each, so ED A0 80
    // gives three of them. The NUL row passes a length, since a plain literal would end at the
    // NUL.
    const struct {
        std::string in, out;
    } cases[] = {
        {"Homo sapiens", "\"Homo sapiens\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\nline", "\"tab\\there\\nline\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8C\xB3", "\"Bj\xC3\xB6rk \xE2\x82\xAC \xF0\x9F\x8C\xB3\""},
        {"latin1 \xE9t\xE9", "\"latin1 \xEF\xBF\xBDt\xEF\xBF\xBD\""}, // not UTF-8
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},         // sequence cut short
        {"long \xC0\xAF", "\"long \xEF\xBF\xBD\xEF\xBF\xBD\""},       // overlong '/'
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonQuoted(c.in), c.out) << c.in;
}

TEST(Json, ObjectsKeepTheirOrderAndPrintOneMemberALine) {
    Json j = Json::object();
    j.set("b", Json::integer(-3)).set("a", Json::array().push(Json()).push(Json::boolean(true)));
    // Setting b again replaces -3 but keeps b in first place.
    j.set("s", Json::real(0.25)).set("b", Json::string("x"));
    EXPECT_EQ(j.dump(), "{\n  \"b\": \"x\",\n  \"a\": [null,true],\n  \"s\": 0.250000\n}");
    EXPECT_EQ(Json::object().dump(), "{}");
    ASSERT_NE(j.find("a"), nullptr);
    EXPECT_EQ(j.find("a")->items().size(), 2u);
    EXPECT_EQ(j.find("none"), nullptr);
    const Json nested = Json::object().set("in", Json::object().set("k", Json::strings({"p", "q"})));
    // An object inside another is printed on one line without blanks.
    EXPECT_EQ(nested.dump(), "{\n  \"in\": {\"k\":[\"p\",\"q\"]}\n}");
}

TEST(Json, LabelsLoseTheQuotesTheyWerePrintedWith) {
    EXPECT_EQ(rawLabel("Human"), "Human");
    EXPECT_EQ(rawLabel("'Homo sapiens'"), "Homo sapiens");
    EXPECT_EQ(rawLabel("'dummy'"), "dummy");
    EXPECT_EQ(rawLabel("'it''s'"), "it's");
    EXPECT_EQ(rawLabel("''''"), "'");
}
