#include "EpubText.h"

#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <vector>
#include <zip.h>

namespace EpubText {

namespace {

// The decompression budget of one book. Every entry read costs at least a
// little, so that a spine naming one empty file a million times ends too.
class Budget {
public:
    bool take(std::uint64_t bytes) {
        bytes = std::max<std::uint64_t>(bytes, 1024);
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }
    std::uint64_t left() const { return left_; }

private:
    std::uint64_t left_ = MaxUncompressedBytes;
};

enum class Read { Ok, Missing, Failed, OverBudget };

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// One entry of the archive, whole. The size the archive declares is not
// trusted: reading stops when the budget runs out, whatever it says.
Read readEntry(zip_t* zip, const std::string& name, Budget& budget, std::string& out) {
    out.clear();
    zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index < 0)
        index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return Read::Missing;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > budget.left())
            return Read::OverBudget;
        out.reserve(static_cast<std::size_t>(st.size));
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return Read::Failed;
    char buffer[65536];
    Read result = Read::Ok;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            result = Read::Failed;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<std::uint64_t>(n) > budget.left()) {
            result = Read::OverBudget;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(file);
    if (result == Read::Ok && !budget.take(out.size()))
        result = Read::OverBudget;
    if (result != Read::Ok)
        out.clear();
    return result;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parseXml(const std::string& bytes) {
    // No network, no external DTD, entities left unexpanded.
    return Doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                 XML_PARSE_RECOVER));
}

std::string localName(const xmlNode* n) {
    return n->name ? reinterpret_cast<const char*>(n->name) : "";
}

std::string attribute(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (localName(reinterpret_cast<const xmlNode*>(a)) == name && a->children &&
            a->children->content)
            return reinterpret_cast<const char*>(a->children->content);
    }
    return std::string();
}

// Every element below `root` in document order, depth first, without
// recursion (a deeply nested file costs no stack).
template <typename F> void forEachElement(xmlNode* root, F visit) {
    xmlNode* n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE)
            visit(n);
        if (n->children) {
            n = n->children;
            continue;
        }
        while (n && n != root && !n->next)
            n = n->parent;
        if (!n || n == root)
            break;
        n = n->next;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An href of the package document as a name in the archive: relative to the
// package document's folder, percent-escapes decoded, without its fragment,
// "." and ".." resolved (never above the archive's root).
std::string entryName(const std::string& base, std::string href) {
    href = href.substr(0, href.find('#'));
    std::string decoded;
    for (std::size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' && i + 2 < href.size() && hexValue(href[i + 1]) >= 0 &&
            hexValue(href[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(href[i + 1]) * 16 + hexValue(href[i + 2]));
            i += 2;
        } else {
            decoded += href[i];
        }
    }
    const std::string joined = decoded.rfind('/', 0) == 0 ? decoded.substr(1) : base + decoded;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos)
            slash = joined.size();
        const std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string name;
    for (const std::string& p : parts)
        name += (name.empty() ? "" : "/") + p;
    return name;
}

// The package document named by META-INF/container.xml.
std::string packagePath(zip_t* zip, Budget& budget) {
    std::string bytes;
    if (readEntry(zip, "META-INF/container.xml", budget, bytes) != Read::Ok)
        return std::string();
    const Doc doc = parseXml(bytes);
    if (!doc)
        return std::string();
    std::string path;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        if (path.empty() && localName(n) == "rootfile")
            path = attribute(n, "full-path");
    });
    return path;
}

// The archive names of the spine's documents, in reading order.
std::vector<std::string> spine(zip_t* zip, const std::string& package, Budget& budget) {
    std::vector<std::string> names;
    std::string bytes;
    if (readEntry(zip, package, budget, bytes) != Read::Ok)
        return names;
    const Doc doc = parseXml(bytes);
    if (!doc)
        return names;
    const std::size_t slash = package.rfind('/');
    const std::string base = slash == std::string::npos ? "" : package.substr(0, slash + 1);
    struct Item {
        std::string href;
        std::string type;
    };
    std::map<std::string, Item> manifest;
    std::vector<std::string> order;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        const std::string name = localName(n);
        if (name == "item")
            manifest.emplace(attribute(n, "id"),
                             Item{attribute(n, "href"), attribute(n, "media-type")});
        // Documents outside the reading order (notes, pop-ups) are left out.
        else if (name == "itemref" && attribute(n, "linear") != "no")
            order.push_back(attribute(n, "idref"));
    });
    for (const std::string& id : order) {
        const auto it = manifest.find(id);
        if (it == manifest.end() || it->second.href.empty())
            continue;
        // Pictures and other non-documents in the spine have no text.
        const std::string& type = it->second.type;
        if (!type.empty() && type.find("html") == std::string::npos &&
            type.find("xml") == std::string::npos)
            continue;
        names.push_back(entryName(base, it->second.href));
    }
    return names;
}

enum class Kind { Inline, Block, Paragraph, LineBreak, Skipped };

Kind kindOf(const xmlNode* n) {
    static const std::map<std::string, Kind> kinds = {
        {"p", Kind::Paragraph},    {"br", Kind::LineBreak},     {"head", Kind::Skipped},
        {"script", Kind::Skipped}, {"style", Kind::Skipped},    {"title", Kind::Skipped},
        {"rt", Kind::Skipped},     {"rp", Kind::Skipped},       {"h1", Kind::Block},
        {"h2", Kind::Block},       {"h3", Kind::Block},         {"h4", Kind::Block},
        {"h5", Kind::Block},       {"h6", Kind::Block},         {"div", Kind::Block},
        {"li", Kind::Block},       {"dt", Kind::Block},         {"dd", Kind::Block},
        {"tr", Kind::Block},       {"blockquote", Kind::Block}, {"section", Kind::Block},
        {"article", Kind::Block},  {"header", Kind::Block},     {"footer", Kind::Block},
        {"pre", Kind::Block},      {"hr", Kind::Block},         {"table", Kind::Block},
        {"ul", Kind::Block},       {"ol", Kind::Block},         {"dl", Kind::Block},
        {"body", Kind::Block},     {"figure", Kind::Block},     {"figcaption", Kind::Block},
        {"aside", Kind::Block},    {"nav", Kind::Block},        {"center", Kind::Block},
    };
    std::string name = localName(n);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto it = kinds.find(name);
    return it == kinds.end() ? Kind::Inline : it->second;
}

// Lines of text made from a document's nodes: blanks in the markup collapse
// to one, blocks end lines, paragraphs start with an indentation unless
// their text brings its own.
class Lines {
public:
    static bool isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    }

    explicit Lines(std::string& out) : out_(out) {}

    void startParagraph() {
        endLine();
        indent_ = true;
    }
    void add(const char* text) {
        const char* p = text;
        while (*p) {
            if (isBlank(*p)) {
                blank_ = blank_ || !line_.empty();
                ++p;
                continue;
            }
            if (line_.empty() && indent_ && std::strncmp(p, "\xE3\x80\x80", 3) != 0)
                line_ = "\xE3\x80\x80\xE3\x80\x80";
            else if (blank_ && !line_.empty())
                line_ += ' ';
            indent_ = false;
            blank_ = false;
            const char* word = p;
            while (*p && !isBlank(*p))
                ++p;
            line_.append(word, static_cast<std::size_t>(p - word));
        }
    }
    void endLine() {
        if (!line_.empty()) {
            out_ += line_;
            out_ += '\n';
        }
        line_.clear();
        blank_ = false;
        indent_ = false;
    }

private:
    std::string& out_;
    std::string line_;
    bool blank_ = false;
    bool indent_ = false;
};

void appendText(xmlNode* root, std::string& out) {
    Lines lines(out);
    xmlNode* n = root;
    while (n) {
        bool enter = false;
        if (n->type == XML_ELEMENT_NODE) {
            const Kind kind = kindOf(n);
            if (kind == Kind::Paragraph)
                lines.startParagraph();
            else if (kind == Kind::Block || kind == Kind::LineBreak)
                lines.endLine();
            enter = kind != Kind::Skipped;
        } else if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content) {
            lines.add(reinterpret_cast<const char*>(n->content));
        }
        if (enter && n->children) {
            n = n->children;
            continue;
        }
        // Leave n and every ancestor whose last child it was; a block ends
        // its line when it is left.
        for (;;) {
            if (n->type == XML_ELEMENT_NODE && kindOf(n) != Kind::Inline &&
                kindOf(n) != Kind::Skipped)
                lines.endLine();
            if (n == root) {
                n = nullptr;
                break;
            }
            if (n->next) {
                n = n->next;
                break;
            }
            n = n->parent;
        }
    }
    lines.endLine();
}

// One document of the spine. Its encoding is UTF-8 unless a byte-order mark
// says UTF-16, as packages must be; the HTML parser recovers from markup
// that is not well-formed and keeps what it could read.
void appendDocument(const std::string& bytes, std::string& out) {
    const char* encoding = "UTF-8";
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        encoding = "UTF-16LE";
    else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        encoding = "UTF-16BE";
    const Doc doc(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                     HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT));
    if (!doc)
        return;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root)
        return;
    const std::size_t before = out.size();
    if (before > 0)
        out += '\n';
    appendText(root, out);
    if (out.size() == before + 1)
        out.resize(before);
}

} // namespace

std::string extract(const std::string& path) {
    xmlInitParser();
    int error = 0;
    const Zip zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return std::string();
    Budget budget;
    const std::string package = packagePath(zip.get(), budget);
    if (package.empty())
        return std::string();
    std::string text;
    std::string bytes;
    for (const std::string& name : spine(zip.get(), package, budget)) {
        const Read r = readEntry(zip.get(), name, budget, bytes);
        if (r == Read::OverBudget)
            break;
        if (r == Read::Ok && bytes.size() <= static_cast<std::size_t>(INT32_MAX))
            appendDocument(bytes, text);
    }
    return text;
}

} // namespace EpubText
