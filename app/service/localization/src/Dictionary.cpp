/*
 * Builds one key-to-text table per language from XML and looks texts up in the table chosen last.
 * The loaders take the language from the file name and hand the content to parse(), which starts
 * every other language from the English table as it is at that moment; English therefore has to be
 * parsed first for its texts to fill gaps. After loading, setLanguage() picks the table that
 * translate() reads, and until then translate() returns its key.
 */
#include "localization/Dictionary.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/Node.h>
#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <embedded/embedded_resources.h>
#include <hexrt/log.h>

namespace {

constexpr std::size_t kPrefixLength = 8;  // "strings_"

// Only the length is checked, not the prefix itself: "strings_de" gives "de", and
// "localization_backup" gives "tion_backup".
std::string languageOf(const Poco::Path& file) {
    const std::string base = file.getBaseName();
    if (base.size() < kPrefixLength) throw std::out_of_range("invalid string position");
    return base.substr(kPrefixLength);
}

// The node after `node` in document order below `root`; null past the last.
Poco::XML::Node* nextInDocument(Poco::XML::Node* node, const Poco::XML::Node* root) {
    if (Poco::XML::Node* child = node->firstChild()) return child;
    // Climbs until an ancestor has a next sibling. Stopping at `root` keeps the walk from leaving
    // the subtree.
    for (; node && node != root; node = node->parentNode()) {
        if (Poco::XML::Node* sibling = node->nextSibling()) return sibling;
    }
    return nullptr;
}

} // namespace

void Dictionary::parse(const std::string& language, const std::string& xml) {
    // The entry is created before the XML is read, so it remains even if parsing throws. Inserting
    // "en" on the next line leaves this reference valid, because std::map does not move its
    // elements.
    Table& table = languages_[language];
    if (language != "en") table = languages_["en"];

    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(xml);
    Poco::XML::Element* root = document->documentElement();
    if (!root) throw std::runtime_error("Dictionary without a document element: " + language);
    // Every "string" element below the root in document order, in one walk: the DOM's node list
    // searches from the start for each item.
    for (Poco::XML::Node* node = root->firstChild(); node; node = nextInDocument(node, root)) {
        if (node->nodeType() != Poco::XML::Node::ELEMENT_NODE || node->nodeName() != "string") continue;
        auto* element = static_cast<Poco::XML::Element*>(node);
        // A later element with the same name replaces the earlier text, which is also how a
        // translation overrides the copied English one.
        table[element->getAttribute("name")] = element->innerText();
    }
}

void Dictionary::loadEmbedded() {
    for (std::int32_t i = 0; i < EmbeddedResources::count(); ++i) {
        const char* name = EmbeddedResources::nameAt(i);
        const Poco::Path path(name, Poco::Path::PATH_UNIX);
        // The depth is tested first, so that directory(0) is asked for only when the path has a
        // directory.
        if (path.depth() == 0 || path.directory(0) != "localization") continue;
        std::int32_t size = 0;
        const char* bytes = EmbeddedResources::find(name, &size);
        parse(languageOf(path), std::string(bytes, static_cast<std::size_t>(size)));
    }
}

void Dictionary::loadDirectory(const std::string& folder) {
    if (!Poco::File(folder).exists()) return;
    for (Poco::DirectoryIterator it(folder), end; it != end; ++it) {
        std::ifstream in(it->path(), std::ios::binary);
        const std::string content(std::istreambuf_iterator<char>(in), {});
        parse(languageOf(it.path()), content);
    }
}

void Dictionary::setLanguage(const std::string& locale) {
    // This has to come before the lookup of "en" below, which would insert an empty table.
    if (languages_.empty()) {
        hexrt::log::Logger::log(hexrt::log::Warning, "Empty dictionary");
        return;
    }
    // English is the fallback when neither search below finds a match.
    currentLanguage_ = "en";
    currentTable_ = &languages_["en"];

    std::string code = locale;
    std::replace(code.begin(), code.end(), '_', '-');
    if (auto exact = languages_.find(code); exact != languages_.end()) {
        currentLanguage_ = exact->first;
        currentTable_ = &exact->second;
        return;
    }
    const std::string part = code.substr(0, code.find('-'));
    // Takes the first language, in ascending order, that contains the part anywhere in its code:
    // "pt_PT" is cut to "pt" and finds "pt-BR". An empty part matches the very first language.
    for (const auto& [language, table] : languages_) {
        if (language.find(part) != std::string::npos) {
            currentLanguage_ = language;
            currentTable_ = &table;
            return;
        }
    }
}

const char* Dictionary::translate(const char* key) const {
    if (!currentTable_) return key;
    const auto found = currentTable_->find(key);
    return found == currentTable_->end() ? key : found->second.c_str();
}

std::vector<std::string> Dictionary::languages() const {
    std::vector<std::string> codes;
    for (const auto& entry : languages_) codes.push_back(entry.first);
    return codes;
}
