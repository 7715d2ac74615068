/*
 * Pins down how linkify() turns plain text into rich text: http and https addresses become links,
 * other text is escaped for HTML, and line feeds become breaks. A table of inputs and exact
 * outputs runs through one loop.
 */
#include <gtest/gtest.h>

#include <ui/testing/QtPrinters.h>

#include <ui/MessageBox.h>

namespace {

TEST(Linkify, TurnsAddressesIntoLinksAndEscapesEverythingElse) {
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"no address", "Nothing to link here.", "Nothing to link here."},
        {"one in the middle", "See http://example.org/a?b=1 now",
         "See <A href=\"http://example.org/a?b=1\">http://example.org/a?b=1</A> now"},
        {"one at the start", "https://example.org is ours",
         "<A href=\"https://example.org\">https://example.org</A> is ours"},
        {"two", "http://a.example and https://b.example/x",
         "<A href=\"http://a.example\">http://a.example</A> and <A href=\"https://b.example/x\">https://b.example/x</A>"},
        {"markup shows literally", "<b>bold</b> & \"quoted\"", "&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"},
        {"an address stops before quotes and brackets", "http://x.example/\"><script>alert(1)</script>",
         "<A href=\"http://x.example/\">http://x.example/</A>&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"an ampersand in an address is escaped", "http://x.example/?a=1&b=2",
         "<A href=\"http://x.example/?a=1&amp;b=2\">http://x.example/?a=1&amp;b=2</A>"},
        {"line feeds become breaks", "one\ntwo", "one<br>two"},
        {"scheme is case-sensitive", "HTTP://x.example", "HTTP://x.example"},
    };
    for (const Case& c : cases) {
        // Whole outputs are compared, so an address is checked in both its places: the ampersand
        // in a=1&b=2 must come out escaped in the href and again in the visible text.
        EXPECT_EQ(linkify(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.name;
    }
}

} // namespace
