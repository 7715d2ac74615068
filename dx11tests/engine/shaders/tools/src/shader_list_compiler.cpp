/*
 * Reads a shader list line by line and turns each entry into a compiled file. A line is parsed
 * into a source, its defines and an output name; the source is then compiled with those defines
 * and written below the output folder. The error string carries the outcome between the steps: it
 * stays empty on success, and the first text in it ends the run with the list's name and line
 * number. Files written for earlier lines stay in place.
 */
#include "dx11tests/shader_list_compiler.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include <qxc/file.h>

namespace dx11 {

namespace {

// Carriage returns count as blanks, so a list with Windows line ends parses the same.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The text must be longer than the tail, so a bare ".vs" is not taken for a source.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Null means an unknown ending. ParseShaderListLine refuses such a source, so CompileEntry has a
// target for every entry it is given.
const char* TargetOf(const std::string& source) {
    if (EndsWith(source, ".vs")) {
        return "vs_5_0";
    }
    if (EndsWith(source, ".fs")) {
        return "ps_5_0";
    }
    if (EndsWith(source, ".gs")) {
        return "gs_5_0";
    }
    return nullptr;
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string BlobText(ID3DBlob* blob) {
    if (!blob) {
        return std::string();
    }
    return std::string(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize());
}

// Compiles one entry into `output`; false with the message in `error`.
// Opens the sources' "#include" names below the source folder; a name that leaves it is refused.
class SourceFolderInclude : public ID3DInclude {
public:
    explicit SourceFolderInclude(const std::filesystem::path& folder) : folder_(folder) {}

    // Names are resolved from the source folder whatever file includes them; the include type and
    // the parent's data are not used.
    HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        if (!name || !QXC::File::IsSafeRelativeName(name)) {
            return E_FAIL;
        }
        // Each text has its own heap object because a short string keeps its characters inside
        // itself: the pointer handed out would dangle if open_ held plain strings and grew during
        // a nested include.
        auto text = std::make_unique<std::string>();
        if (!ReadText(folder_ / name, *text)) {
            return E_FAIL;
        }
        *data = text->data();
        *bytes = static_cast<UINT>(text->size());
        open_.push_back(std::move(text));
        return S_OK;
    }
    // The buffer's address is the key that finds the text to free.
    HRESULT STDMETHODCALLTYPE Close(LPCVOID data) override {
        std::erase_if(open_, [data](const std::unique_ptr<std::string>& text) { return text->data() == data; });
        return S_OK;
    }

private:
    std::filesystem::path folder_;
    std::vector<std::unique_ptr<std::string>> open_;
};

bool CompileEntry(const std::filesystem::path& sourceFolder, const ShaderListEntry& entry,
                  const std::filesystem::path& output, std::string& error) {
    std::string source;
    if (!ReadText(sourceFolder / entry.source, source)) {
        error = "cannot read " + (sourceFolder / entry.source).string();
        return false;
    }
    // Names and values stay alive in these lists while the macro records point into them.
    std::vector<std::string> names;
    std::vector<std::string> values;
    // "NEED_HIGHP 1" splits into NEED_HIGHP and 1. "LIGHTING" has no blank, so the whole text is
    // the name and the value becomes 1.
    for (const std::string& define : entry.defines) {
        const std::size_t blank = define.find(' ');
        names.push_back(define.substr(0, blank));
        const std::string value = blank == std::string::npos ? std::string() : Trim(define.substr(blank + 1));
        values.push_back(value.empty() ? "1" : value);
    }
    // Filled only after both lists are complete, since a list that grows moves its strings and
    // would invalidate the c_str pointers.
    std::vector<D3D_SHADER_MACRO> macros;
    for (std::size_t i = 0; i < names.size(); ++i) {
        macros.push_back({names[i].c_str(), values[i].c_str()});
    }
    // D3DCompile finds the end of the macros by this null pair.
    macros.push_back({nullptr, nullptr});

    SourceFolderInclude include(sourceFolder);
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    const HRESULT result = D3DCompile(source.data(), source.size(), entry.source.c_str(), macros.data(), &include, "main",
                                      TargetOf(entry.source), 0, 0, &code, &messages);
    // Copied before the blob is released. Messages of a successful compilation are dropped.
    const std::string messageText = BlobText(messages);
    if (messages) {
        messages->Release();
    }
    if (FAILED(result) || !code) {
        error = "compilation failed\n" + messageText;
        if (code) {
            code->Release();
        }
        return false;
    }
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the stream fails to open and the
    // check after close reports it.
    std::filesystem::create_directories(output.parent_path(), ec);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(code->GetBufferPointer()), static_cast<std::streamsize>(code->GetBufferSize()));
    code->Release();
    // Closing flushes the buffer, so a write that fails only then is still seen by the check
    // below.
    out.close();
    if (!out) {
        error = "cannot write " + output.string();
        return false;
    }
    return true;
}

} // namespace

bool ParseShaderListLine(const std::string& line, ShaderListEntry& entry, std::string& error) {
    entry = ShaderListEntry();
    // Without a '#', find gives npos and substr keeps the whole line.
    const std::string text = Trim(line.substr(0, line.find('#')));
    if (text.empty()) {
        return true;
    }
    const std::size_t colon = text.find(':');
    entry.source = Trim(text.substr(0, colon));
    if (!QXC::File::IsSafeRelativeName(entry.source) || entry.source.find_first_of(" \t") != std::string::npos) {
        error = "bad source path '" + entry.source + "'";
        return false;
    }
    if (!TargetOf(entry.source)) {
        error = "source '" + entry.source + "' is neither a .vs, a .fs nor a .gs shader";
        return false;
    }
    const std::string defines = colon == std::string::npos ? std::string() : Trim(text.substr(colon + 1));
    // Each turn takes the text up to the next comma or the end. "A,B" gives A, then B, and start
    // moves past the size. "A," leaves start equal to the size, so one more turn finds an empty
    // name and refuses the line; nothing at all after the colon is accepted as no defines.
    for (std::size_t start = 0; !defines.empty() && start <= defines.size();) {
        const std::size_t comma = std::min(defines.find(',', start), defines.size());
        const std::string define = Trim(defines.substr(start, comma - start));
        const std::string name = define.substr(0, define.find(' '));
        // The name can become part of the output file's name, so path separators are refused.
        if (name.empty() || name.find_first_of("/\\\t") != std::string::npos) {
            error = "bad define '" + define + "'";
            return false;
        }
        entry.defines.insert(define);
        start = comma + 1;
    }
    entry.compiledName = entry.source + Shader::GetDefinesSuffix(&entry.defines) + ".cso";
    return true;
}

bool CompileShaderList(const std::string& sourceFolder, const std::string& listFile, const std::string& outputFolder,
                       std::ostream& errors) {
    std::ifstream list(listFile);
    if (!list) {
        errors << listFile << ": cannot read the shader list\n";
        return false;
    }
    // Values are not part of the suffix, so "SHADOW_MAP" and "SHADOW_MAP 1" come to one file; the
    // second line is an error instead of overwriting the first.
    std::set<std::string> written;
    std::string line;
    for (int number = 1; std::getline(list, line); ++number) {
        ShaderListEntry entry;
        std::string error;
        if (ParseShaderListLine(line, entry, error) && !entry.source.empty()) {
            if (!written.insert(entry.compiledName).second) {
                error = "a second line for " + entry.compiledName;
            } else {
                // The result is not needed, because a failure always leaves its message in error.
                CompileEntry(sourceFolder, entry, std::filesystem::path(outputFolder) / entry.compiledName, error);
            }
        }
        if (!error.empty()) {
            errors << listFile << ':' << number << ": " << error << '\n';
            return false;
        }
    }
    return true;
}

} // namespace dx11
