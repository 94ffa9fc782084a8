/*
 * Feeds property list text to parsePlist. One document holding the supported kinds is checked
 * value by value, then a list of malformed texts must each give no value together with an error
 * message.
 */
#include "platform/Plist.h"

#include <gtest/gtest.h>

using Vorla::Platform::parsePlist;
using Vorla::Platform::PlistValue;

TEST(PlatformPlist, ReadsEveryKind)
{
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment -->
<dict>
	<key>CFBundleName</key>
	<string>A &amp; B &lt;&#x263A;&#65;&gt;</string>
	<key>Empty</key><string/>
	<key>Count</key><integer> -42 </integer>
	<key>Scale</key><real>1.5</real>
	<key>Yes</key><true/>
	<key>No</key><false/>
	<key>List</key><array><string>a</string><dict/><array/></array>
	<key>Raw</key><string><![CDATA[<not a tag>]]></string>
	<key>When</key><date>2026-01-01T00:00:00Z</date>
	<key>Blob</key><data>AAEC</data>
</dict>
</plist>
)";
    std::string error;
    auto v = parsePlist(xml, &error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->kind(), PlistValue::Kind::Dict);
    // The character references become UTF-8: 263A is the three bytes E2 98 BA, and 65 is A. The
    // literal is split because A is also a hex digit and would otherwise be read as part of the
    // \xBA escape.
    EXPECT_EQ(v->find("CFBundleName")->text(), "A & B <\xE2\x98\xBA" "A>");
    EXPECT_EQ(v->find("Empty")->text(), "");
    // Numbers keep their text form, with the blanks around -42 removed.
    EXPECT_EQ(v->find("Count")->text(), "-42");
    EXPECT_EQ(v->find("Count")->kind(), PlistValue::Kind::Integer);
    EXPECT_EQ(v->find("Scale")->kind(), PlistValue::Kind::Real);
    EXPECT_TRUE(v->find("Yes")->boolean());
    EXPECT_FALSE(v->find("No")->boolean());
    EXPECT_EQ(v->find("List")->array().size(), 3u);
    EXPECT_EQ(v->find("Raw")->text(), "<not a tag>");
    EXPECT_EQ(v->find("When")->kind(), PlistValue::Kind::Date);
    // Data stays as its base64 text; it is not decoded to bytes.
    EXPECT_EQ(v->find("Blob")->text(), "AAEC");
    EXPECT_EQ(v->find("Missing"), nullptr);
}

TEST(PlatformPlist, RefusesMalformedText)
{
    std::string deep;
    // 200 arrays opened and not closed: deep nesting has to end in an error like the other cases.
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    const std::string cases[] = {
        "",
        "<plist><dict>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string></dict></plist>",
        "<plist><dict><key>a</key><string>x</dict></plist>",
        "<plist><dict><key>a</key><unknown/></dict></plist>",
        "<plist><dict/></plist><dict/>",
        "<plist><integer>12a</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><string>&bogus;</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>a<b</string></plist>",
        "<plist><dict/></plist><!-- unterminated",
        "<?xml version='1.0'",
        "<plist>" + deep,
    };
    for (const std::string& xml : cases) {
        // Declared inside the loop, so a message from an earlier case cannot satisfy the check for
        // this one.
        std::string error;
        EXPECT_FALSE(parsePlist(xml, &error)) << xml.substr(0, 80);
        EXPECT_FALSE(error.empty()) << xml.substr(0, 80);
    }
}
