#include "EpubText.h"

#include <cctype>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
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

// Failed: the entry is damaged; `out` keeps what was read before the
// damage showed. Oversized: it declares more than the budget has left, and
// is not read (a damaged header may say so of a small entry).
enum class Read { Ok, Missing, Failed, Oversized, OverBudget };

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
            return budget.take(0) ? Read::Oversized : Read::OverBudget;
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
    if (result != Read::OverBudget && !budget.take(out.size()))
        result = Read::OverBudget;
    if (result != Read::Ok && result != Read::Failed)
        out.clear();
    return result;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// External entities ("<!ENTITY x SYSTEM ...>") would read files outside the
// book, a pipe or a device among them: every one is refused.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// Internal entities are expanded (the parser's own limits stop a
// declaration that grows exponentially), external ones dropped, no network,
// no external DTD. `recover` keeps what could be read of a document that is
// not well-formed; without it such a document gives none.
Doc parseXml(const std::string& bytes, bool recover = true, const char* encoding = nullptr) {
    int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (recover)
        options |= XML_PARSE_RECOVER;
    return Doc(
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding, options));
}

std::string localName(const xmlNode* n) {
    return n->name ? reinterpret_cast<const char*>(n->name) : "";
}

// An attribute's value: the text of its nodes (an entity the parser could
// not expand leaves none).
std::string attribute(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (localName(reinterpret_cast<const xmlNode*>(a)) != name)
            continue;
        std::string value;
        for (const xmlNode* c = a->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE && c->content)
                value += reinterpret_cast<const char*>(c->content);
        }
        return value;
    }
    return std::string();
}

// Every element below `root` in document order, depth first, without
// recursion (a deeply nested file costs no stack). Only an element's
// children are entered: an entity reference's children belong to the
// entity's declaration, whose parents lead back to the document's root.
template <typename F> void forEachElement(xmlNode* root, F visit) {
    xmlNode* n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE)
            visit(n);
        if (n->type == XML_ELEMENT_NODE && n->children) {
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
    struct at {
        std::string href;
        std::string type;
    };
    std::map<std::string, at> manifest;
    std::vector<std::string> order;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        const std::string name = localName(n);
        if (name == "item")
            manifest.emplace(attribute(n, "id"),
                             at{attribute(n, "href"), attribute(n, "media-type")});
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

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isGbkFamily(const std::string& name) {
    return name == "gbk" || name == "gb2312" || name == "gb18030" || name == "x-gbk" ||
           name == "cp936" || name == "euc-cn" || name == "hz-gb-2312";
}

// The encoding named by the first `encoding=` (XML declaration) or
// `charset=` (<meta>) in the document's first kilobyte, lowered; empty when
// there is none.
std::string declaredEncoding(const std::string& bytes) {
    std::string head = bytes.substr(0, 1024);
    for (char& c : head)
        c = lowered(c);
    std::size_t at = std::string::npos;
    for (const char* key : {"encoding=", "charset="}) {
        const std::size_t found = head.find(key);
        if (found != std::string::npos && (at == std::string::npos || found < at))
            at = found + std::strlen(key);
    }
    if (at == std::string::npos)
        return std::string();
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || Lines::isBlank(head[at])))
        ++at;
    std::string name;
    while (
        at < head.size() && name.size() < 40 &&
        (std::isalnum(static_cast<unsigned char>(head[at])) || head[at] == '-' || head[at] == '_'))
        name += head[at++];
    return name;
}

// Where a document's DOCTYPE with an internal subset ("<!DOCTYPE html [ ...
// ]>") begins and ends, and the general entities it declares whose text is
// plain (no markup, no references): what the HTML parser, which knows no
// such declarations, needs to read the document without them.
struct InternalSubset {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    std::map<std::string, std::string> entities;
    std::map<std::string, bool> declared;
};

InternalSubset internalSubset(const std::string& bytes) {
    InternalSubset subset;
    std::string upper = bytes.substr(0, 4096);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    const std::size_t doctype = upper.find("<!DOCTYPE");
    if (doctype == std::string::npos)
        return subset;
    const std::size_t open = bytes.find_first_of("[>", doctype);
    if (open == std::string::npos || bytes[open] != '[')
        return subset;
    // The subset ends at the first "]" followed by blanks and ">" outside a
    // quoted value.
    char quote = 0;
    std::size_t i = open + 1;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ']') {
            std::size_t j = i + 1;
            while (j < bytes.size() && Lines::isBlank(bytes[j]))
                ++j;
            if (j < bytes.size() && bytes[j] == '>') {
                subset.begin = doctype;
                subset.end = j + 1;
                break;
            }
        }
    }
    if (subset.begin == std::string::npos)
        return subset;
    // Each "<!ENTITY name 'text'>" of the subset.
    std::size_t at = open + 1;
    for (;;) {
        at = bytes.find("<!ENTITY", at);
        if (at == std::string::npos || at >= i)
            break;
        at += 8;
        while (at < i && Lines::isBlank(bytes[at]))
            ++at;
        if (at < i && bytes[at] == '%')
            continue; // a parameter entity, used only inside the subset
        std::string name;
        while (at < i && !Lines::isBlank(bytes[at]) && bytes[at] != '"' && bytes[at] != '\'' &&
               bytes[at] != '>')
            name += bytes[at++];
        while (at < i && Lines::isBlank(bytes[at]))
            ++at;
        if (name.empty())
            continue;
        subset.declared[name] = true;
        if (at >= i || (bytes[at] != '"' && bytes[at] != '\''))
            continue; // SYSTEM or PUBLIC: an external entity, dropped
        const std::size_t close = bytes.find(bytes[at], at + 1);
        if (close == std::string::npos || close > i)
            break;
        const std::string text = bytes.substr(at + 1, close - at - 1);
        if (text.find_first_of("&<%") == std::string::npos)
            subset.entities.emplace(name, text);
        at = close + 1;
    }
    return subset;
}

// The document without its internal subset, each reference to an entity
// declared there replaced by its plain text or, when it has none, dropped.
// Expansion stops growing the text at MaxExpansion bytes; references past
// that are dropped.
std::string withoutInternalSubset(const std::string& bytes, const InternalSubset& subset) {
    constexpr std::size_t MaxExpansion = 16u << 20;
    std::string out = bytes.substr(0, subset.begin);
    std::size_t added = 0;
    std::size_t i = subset.end;
    while (i < bytes.size()) {
        const std::size_t amp = bytes.find('&', i);
        if (amp == std::string::npos) {
            out.append(bytes, i, std::string::npos);
            break;
        }
        out.append(bytes, i, amp - i);
        const std::size_t semicolon = bytes.find(';', amp + 1);
        const std::string name = semicolon == std::string::npos || semicolon - amp > 256
                                     ? std::string()
                                     : bytes.substr(amp + 1, semicolon - amp - 1);
        if (name.empty() || !subset.declared.count(name)) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const auto it = subset.entities.find(name);
        if (it != subset.entities.end() && added + it->second.size() <= MaxExpansion) {
            out += it->second;
            added += it->second.size();
        }
        i = semicolon + 1;
    }
    return out;
}

// One document of the spine. Its encoding is UTF-16 when a byte-order mark
// says so, GB18030 when it declares GBK or GB2312 (a superset, so that a
// character beyond the declared set still reads), what it declares
// otherwise, UTF-8 when it declares nothing. A document that declares
// entities in its DOCTYPE is read as the XML it claims to be, entities
// expanded; when it is not well-formed, or declares none, the HTML parser
// recovers from markup that is not and keeps what it could read.
void appendDocument(const std::string& bytes, std::string& out) {
    const std::string declared = declaredEncoding(bytes);
    const bool utf16le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool utf16be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    const char* xmlEncoding = nullptr;
    const char* htmlEncoding = "UTF-8";
    if (utf16le) {
        htmlEncoding = "UTF-16LE";
    } else if (utf16be) {
        htmlEncoding = "UTF-16BE";
    } else if (isGbkFamily(declared)) {
        xmlEncoding = htmlEncoding = "GB18030";
    } else if (declared == "big5" || declared == "big5-hkscs") {
        xmlEncoding = htmlEncoding = "BIG5";
    } else if (!declared.empty() && declared != "utf-8" && declared != "utf8") {
        htmlEncoding = nullptr; // the parser reads the declaration itself
    }

    Doc doc;
    const InternalSubset subset = internalSubset(bytes);
    std::string stripped;
    if (subset.begin != std::string::npos) {
        doc = parseXml(bytes, false, xmlEncoding);
        if (!doc)
            stripped = withoutInternalSubset(bytes, subset);
    }
    if (!doc) {
        const std::string& html = stripped.empty() ? bytes : stripped;
        doc.reset(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, htmlEncoding,
                                 HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                     HTML_PARSE_NOWARNING | HTML_PARSE_COMPACT));
    }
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

// The archive names META-INF/encryption.xml lists as encrypted (fonts
// obfuscated against copying are listed there too, and harm no text).
std::vector<std::string> encryptedEntries(zip_t* zip, Budget& budget) {
    std::vector<std::string> names;
    std::string bytes;
    if (readEntry(zip, "META-INF/encryption.xml", budget, bytes) != Read::Ok)
        return names;
    const Doc doc = parseXml(bytes);
    if (!doc)
        return names;
    forEachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
        if (localName(n) == "CipherReference")
            names.push_back(entryName(std::string(), attribute(n, "URI")));
    });
    return names;
}

bool sameEntry(std::string a, std::string b) {
    for (char& c : a)
        c = lowered(c);
    for (char& c : b)
        c = lowered(c);
    return a == b;
}

} // namespace

std::string extract(const std::string& path, bool* protectedBook) {
    if (protectedBook)
        *protectedBook = false;
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
    int error = 0;
    const Zip zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return std::string();
    Budget budget;
    const std::string package = packagePath(zip.get(), budget);
    if (package.empty())
        return std::string();
    const std::vector<std::string> chapters = spine(zip.get(), package, budget);
    // An encrypted chapter reads as noise: the book is refused whole.
    for (const std::string& encrypted : encryptedEntries(zip.get(), budget)) {
        for (const std::string& chapter : chapters) {
            if (sameEntry(encrypted, chapter)) {
                if (protectedBook)
                    *protectedBook = true;
                return std::string();
            }
        }
    }
    std::string text;
    std::string bytes;
    for (const std::string& name : chapters) {
        const Read r = readEntry(zip.get(), name, budget, bytes);
        if (r == Read::OverBudget)
            break;
        // A damaged chapter gives what could be read of it; the next ones
        // are read all the same.
        if ((r == Read::Ok || r == Read::Failed) && !bytes.empty() &&
            bytes.size() <= static_cast<std::size_t>(INT32_MAX))
            appendDocument(bytes, text);
    }
    return text;
}

} // namespace EpubText
