/*
 * Checks the dictionary from parsing to lookup: English as the base of other languages, the choice
 * of a language from a locale, and loading from a folder and from the compiled-in files. Most
 * tests build small XML documents with strings() and parse them directly, while the folder test
 * writes real files first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <linkmoor/testing/community_process.h>

#include "localization/Dictionary.h"

namespace {

namespace fs = std::filesystem;

std::string strings(const std::string& body) {
    return R"(<?xml version="1.0" encoding="utf-8"?><resources>)" + body + "</resources>";
}

// The temporary stream is closed at the end of the statement, so the content is written out before
// a test loads the folder.
void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }

TEST(DictionaryTest, TranslatesWithEnglishAsTheBase) {
    Dictionary dictionary;
    EXPECT_STREQ(dictionary.translate("Hello"), "Hello");
    dictionary.parse("en", strings(R"(<string name="Hello">Hello</string><string name="Bye">Bye</string>)"));
    // English is parsed first so that "Bye" is copied into the German table. The extra group
    // element shows that nested strings are found, and the placeholders must come through
    // unchanged.
    dictionary.parse("de", strings(R"(<group><string name="Hello">Hallo %s, %1$s</string></group>)"));
    dictionary.setLanguage("de_DE");
    EXPECT_EQ(dictionary.currentLanguage(), "de");
    EXPECT_STREQ(dictionary.translate("Hello"), "Hallo %s, %1$s");
    EXPECT_STREQ(dictionary.translate("Bye"), "Bye");
    const char* missing = "Missing";
    // Compares the pointers, not the texts: an unknown key must come back as the caller's own
    // pointer.
    EXPECT_EQ(dictionary.translate(missing), missing);
    EXPECT_EQ(dictionary.languages(), (std::vector<std::string>{"de", "en"}));
}

TEST(DictionaryTest, ChoosesTheLanguageExactThenByItsFirstPart) {
    Dictionary dictionary;
    for (const char* language : {"en", "zh", "zh-TW", "pt-BR", "de"})
        dictionary.parse(language, strings(std::string(R"(<string name="id">)") + language + "</string>"));
    // "zh_TW" matches exactly once the underscore is replaced; "zh_CN" and "pt_PT" match by their
    // first part; "fr_FR" finds nothing and gets English. The empty locale matches every code, so
    // the first in order, "de", wins.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "zh-TW"}, {"zh_CN", "zh"}, {"pt_PT", "pt-BR"}, {"fr_FR", "en"}, {"de", "de"}, {"", "de"},
    };
    for (const auto& [locale, language] : cases) {
        SCOPED_TRACE(locale);
        dictionary.setLanguage(locale);
        EXPECT_EQ(dictionary.currentLanguage(), language);
        EXPECT_STREQ(dictionary.translate("id"), language);
    }
}

TEST(DictionaryTest, EmptyDictionaryKeepsNoLanguage) {
    Dictionary dictionary;
    dictionary.setLanguage("en_US");
    EXPECT_EQ(dictionary.currentLanguage(), "");
    EXPECT_STREQ(dictionary.translate("key"), "key");
}

TEST(DictionaryTest, LoadsAFolderByFileName) {
    linkmoor::testing::TemporaryFolder folder("vantrel-dictionary");
    writeFile(fs::path(folder.path()) / "strings_de.xml", strings(R"(<string name="a">A-de</string>)"));
    writeFile(fs::path(folder.path()) / "localization_backup.xml", strings(R"(<string name="a">A-b</string>)"));
    Dictionary dictionary;
    dictionary.loadDirectory(folder.path());
    // No English file exists, yet "en" is listed, because parsing another language creates an
    // empty English table to copy from.
    EXPECT_EQ(dictionary.languages(), (std::vector<std::string>{"de", "en", "tion_backup"}));

    // The base name "notes" has five characters, fewer than the eight of the prefix, so loading
    // the folder throws.
    writeFile(fs::path(folder.path()) / "notes.txt", "not a dictionary");
    Dictionary failing;
    EXPECT_THROW(failing.loadDirectory(folder.path()), std::out_of_range);

    Dictionary none;
    none.loadDirectory(folder.path() + "/missing");
    EXPECT_TRUE(none.languages().empty());
}

TEST(DictionaryTest, MalformedXmlIsThrown) {
    Dictionary dictionary;
    EXPECT_ANY_THROW(dictionary.parse("de", "<resources><string name=\"a\">"));
}

TEST(DictionaryTest, LoadsTheCompiledInFiles) {
    Dictionary dictionary;
    dictionary.loadEmbedded();
    const std::vector<std::string> languages = dictionary.languages();
    EXPECT_NE(std::find(languages.begin(), languages.end(), "en"), languages.end());
    EXPECT_NE(std::find(languages.begin(), languages.end(), "zh-TW"), languages.end());
    dictionary.setLanguage("zh_TW");
    EXPECT_EQ(dictionary.currentLanguage(), "zh-TW");
}

} // namespace
