/*
 * Reads XML property lists into a tree of PlistValue objects. readPlistFile loads a bounded
 * regular file and passes its text to parsePlist, which runs a PlistParser over it. The parser
 * moves a single position forward through the text: document handles the prolog and the optional
 * plist wrapper, while value and dict call each other for nested content. A failure is passed up
 * as an empty optional, and the first message recorded is the one reported. Numbers, dates and
 * data stay as text in the tree, so converting them is left to whoever reads the values.
 */
#include "platform/Plist.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorla::Platform {

// Gives null both for a value that is not a dictionary and for a missing key, so lookups can be
// tried without checking the kind first. The pointer leads into this object's own map: it must not
// outlive the object or the entry.
const PlistValue* PlistValue::find(const std::string& key) const
{
    if (kind_ != Kind::Dict)
        return nullptr;
    auto it = dict_.find(key);
    return it == dict_.end() ? nullptr : &it->second;
}

// Recursive descent over the text; every read checks the remaining length.
class PlistParser {
public:
    // The view is not copied, so the text must stay alive until parsing is done.
    explicit PlistParser(std::string_view s) : s_(s) {}

    // Accepts an optional XML declaration, an optional DOCTYPE and then a single root value, with
    // or without a plist element around it. Meant to be called once per parser, because the
    // position is not reset.
    std::optional<PlistValue> document()
    {
        skipMisc();
        if (startsWith("<?xml")) {
            if (!skipPast("?>"))
                return fail("unterminated XML declaration");
            skipMisc();
        }
        if (startsWith("<!DOCTYPE")) {
            if (!skipDoctype())
                return fail("unterminated DOCTYPE");
            skipMisc();
        }
        std::optional<PlistValue> root;
        if (startsWith("<plist")) {
            std::string name;
            bool empty = false;
            // The prefix test above also matches a longer name such as plistx, so the complete
            // name is compared here.
            if (!openTag(name, empty) || name != "plist")
                return fail("bad <plist> tag");
            if (empty)
                return fail("empty <plist>");
            skipMisc();
            root = value(0);
            if (!root)
                return std::nullopt;
            skipMisc();
            if (!closeTag("plist"))
                return fail("missing </plist>");
        } else {
            root = value(0);
            if (!root)
                return std::nullopt;
        }
        skipMisc();
        // Must come before the check for trailing text: an unterminated comment moves the position
        // to the end, and the document would otherwise look complete.
        if (broken_)
            return fail("unterminated comment");
        if (pos_ != s_.size())
            return fail("text after the document");
        return root;
    }

    std::string error;

private:
    // Bounds the recursion between value and dict, so deeply nested input gives an error instead
    // of exhausting the stack. The root has depth 0; depth 64 is still accepted and 65 is refused.
    static constexpr int MaxDepth = 64;

    std::nullopt_t fail(const char* why)
    {
        // Keeps the first message, which comes from the place where parsing actually stopped;
        // later failures on the way out do not replace it.
        if (error.empty())
            error = std::string(why) + " at offset " + std::to_string(pos_);
        return std::nullopt;
    }

    // substr throws if the position lies beyond the end, so code that advances pos_ must keep it
    // at or below the text size. At the end itself the comparison is simply false.
    bool startsWith(std::string_view t) const { return s_.substr(pos_, t.size()) == t; }

    // Moves just behind the next occurrence of t; when there is none, the position stays where it
    // was.
    bool skipPast(std::string_view t)
    {
        size_t at = s_.find(t, pos_);
        if (at == std::string_view::npos)
            return false;
        pos_ = at + t.size();
        return true;
    }

    bool skipDoctype()
    {
        // An internal subset in square brackets contains declarations with their own closing angle
        // brackets. In <!DOCTYPE plist [<!ENTITY a "b">]> the first one is met at depth 1 and
        // skipped, and the second one ends the DOCTYPE.
        int brackets = 0;
        for (; pos_ < s_.size(); ++pos_) {
            char c = s_[pos_];
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0) {
                ++pos_;
                return true;
            }
        }
        return false;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Whitespace and comments between elements.
    void skipMisc()
    {
        // Loops because whitespace and comments can alternate any number of times.
        for (;;) {
            while (pos_ < s_.size() && isSpace(s_[pos_]))
                ++pos_;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) {
                    // This function returns nothing, so the failure is recorded in broken_, and
                    // jumping to the end keeps the callers from reading the comment's content as
                    // elements.
                    pos_ = s_.size();
                    broken_ = true;
                    return;
                }
                continue;
            }
            return;
        }
    }

    // "<name attr='..'>" or "<name/>"; attributes are skipped.
    bool openTag(std::string& name, bool& empty)
    {
        // On failure the position may already have moved, so callers give up instead of trying
        // something else at the same place. A closing tag fails here too, because the slash cannot
        // start a name.
        if (pos_ >= s_.size() || s_[pos_] != '<')
            return false;
        ++pos_;
        size_t start = pos_;
        while (pos_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        if (pos_ == start)
            return false;
        name.assign(s_.substr(start, pos_ - start));
        // Holds the quote character while inside an attribute value, so that a closing angle
        // bracket there does not end the tag.
        char quote = 0;
        for (; pos_ < s_.size(); ++pos_) {
            char c = s_[pos_];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The slash is looked for directly before the bracket, which covers both <true/>
                // and <true />.
                empty = pos_ > start && s_[pos_ - 1] == '/';
                ++pos_;
                return true;
            } else if (c == '<') {
                return false;
            }
        }
        return false;
    }

    // The position moves only on success, so the loops below can use this as a test for the end of
    // a container. Whitespace before the bracket is allowed, and a longer name fails because its
    // next character is not the bracket.
    bool closeTag(std::string_view name)
    {
        if (!startsWith("</"))
            return false;
        size_t p = pos_ + 2;
        if (s_.substr(p, name.size()) != name)
            return false;
        p += name.size();
        while (p < s_.size() && isSpace(s_[p]))
            ++p;
        if (p >= s_.size() || s_[p] != '>')
            return false;
        pos_ = p + 1;
        return true;
    }

    // Writes one code point as one to four UTF-8 bytes, six payload bits in each byte after the
    // first. U+20AC takes the three-byte branch and becomes E2 82 AC.
    static void appendUtf8(std::string& out, unsigned long cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Character data up to the next tag, with entities and CDATA resolved.
    bool text(std::string& out)
    {
        // Stops at the tag without consuming it, so the caller can check for the matching closing
        // tag. Running out of text before a tag counts as a failure.
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // Nine is the length of the opening marker, and three below is that of the
                    // closing one. The content is copied unchanged, so ampersands and angle
                    // brackets inside it are not interpreted.
                    size_t start = pos_ + 9;
                    size_t end = s_.find("]]>", start);
                    if (end == std::string_view::npos)
                        return false;
                    out.append(s_.substr(start, end - start));
                    pos_ = end + 3;
                    continue;
                }
                if (startsWith("<!--")) {
                    if (!skipPast("-->"))
                        return false;
                    continue;
                }
                return true;
            }
            if (c == '&') {
                size_t semi = s_.find(';', pos_);
                // Allows up to 11 characters between the ampersand and the semicolon, so a stray
                // ampersand fails here instead of pairing with a semicolon much further on.
                if (semi == std::string_view::npos || semi - pos_ > 12)
                    return false;
                std::string_view ent = s_.substr(pos_ + 1, semi - pos_ - 1);
                if (ent == "lt") out += '<';
                else if (ent == "gt") out += '>';
                else if (ent == "amp") out += '&';
                else if (ent == "quot") out += '"';
                else if (ent == "apos") out += '\'';
                else if (ent.size() > 1 && ent[0] == '#') {
                    // Drops the # or #x: the entity #x20AC leaves 20AC for base 16, and #65 leaves
                    // 65 for base 10. An upper-case X is kept, so the decimal conversion rejects
                    // it.
                    std::string digits(ent.substr(ent[1] == 'x' ? 2 : 1));
                    if (digits.empty())
                        return false;
                    char* end = nullptr;
                    // strtoul does not clear errno on success, so an old value would look like an
                    // overflow in the check below.
                    errno = 0;
                    unsigned long cp = strtoul(digits.c_str(), &end, ent[1] == 'x' ? 16 : 10);
                    if (errno || *end || cp == 0 || cp > 0x10FFFF)
                        return false;
                    appendUtf8(out, cp);
                } else {
                    return false;
                }
                pos_ = semi + 1;
                continue;
            }
            out += c;
            ++pos_;
        }
        return false;
    }

    // Checks the form only: an optional sign and at least one decimal digit. The size is not
    // limited, so code that converts the text must handle values too large for its type.
    static bool validInteger(const std::string& t)
    {
        size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
        if (i >= t.size())
            return false;
        for (; i < t.size(); ++i)
            if (!isdigit(static_cast<unsigned char>(t[i])))
                return false;
        return true;
    }

    // Text made of nothing but whitespace becomes empty, which the integer and real checks then
    // refuse.
    static std::string trimmed(const std::string& t)
    {
        size_t b = 0, e = t.size();
        while (b < e && isSpace(t[b])) ++b;
        while (e > b && isSpace(t[e - 1])) --e;
        return t.substr(b, e - b);
    }

    // Parses one element starting at the current position, which must already be past whitespace
    // and comments. On success the position is just behind the element.
    std::optional<PlistValue> value(int depth)
    {
        if (depth > MaxDepth)
            return fail("nested too deeply");
        std::string name;
        bool empty = false;
        if (!openTag(name, empty))
            return fail("expected an element");
        using K = PlistValue::Kind;
        if (name == "true" || name == "false") {
            PlistValue v(K::Boolean);
            v.boolean_ = name == "true";
            // Both the short form <true/> and the pair <true></true> are accepted, the latter with
            // nothing but whitespace or comments inside.
            if (!empty) {
                skipMisc();
                if (!closeTag(name))
                    return fail("bad boolean");
            }
            return v;
        }
        if (name == "dict")
            return dict(depth, empty);
        if (name == "array") {
            PlistValue v(K::Array);
            if (empty)
                return v;
            // At the end of the text closeTag is false and value then fails for lack of an
            // element, so an unclosed array ends with an error and not in an endless loop.
            for (;;) {
                skipMisc();
                if (closeTag("array"))
                    return v;
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                v.array_.push_back(std::move(*item));
            }
        }
        K kind;
        if (name == "string") kind = K::String;
        else if (name == "integer") kind = K::Integer;
        else if (name == "real") kind = K::Real;
        else if (name == "date") kind = K::Date;
        else if (name == "data") kind = K::Data;
        else return fail("unknown element");
        PlistValue v(kind);
        // An empty element keeps empty text. That is a valid string, but <integer/> and <real/>
        // are turned down by the checks that follow.
        if (!empty) {
            if (!text(v.text_) || !closeTag(name))
                return fail("bad text element");
        }
        if (kind == K::Integer) {
            v.text_ = trimmed(v.text_);
            if (!validInteger(v.text_))
                return fail("bad integer");
        } else if (kind == K::Real) {
            v.text_ = trimmed(v.text_);
            char* end = nullptr;
            // The number itself is thrown away; strtod serves to show whether the whole text is
            // consumed. The separate test for empty text is needed because the end pointer would
            // then also stand on the terminator.
            strtod(v.text_.c_str(), &end);
            if (v.text_.empty() || *end)
                return fail("bad real");
        }
        return v;
    }

    // Reads alternating key and value elements until the closing tag. The opening tag has already
    // been consumed by value, which passes on whether it was the empty form.
    std::optional<PlistValue> dict(int depth, bool empty)
    {
        PlistValue v(PlistValue::Kind::Dict);
        if (empty)
            return v;
        for (;;) {
            skipMisc();
            if (closeTag("dict"))
                return v;
            std::string name;
            bool keyEmpty = false;
            if (!openTag(name, keyEmpty) || name != "key")
                return fail("expected <key>");
            std::string key;
            // <key/> is accepted and stands for an empty key.
            if (!keyEmpty && (!text(key) || !closeTag("key")))
                return fail("bad <key>");
            skipMisc();
            auto item = value(depth + 1);
            if (!item)
                return std::nullopt;
            // When a key occurs twice, the later value replaces the earlier one.
            v.dict_.insert_or_assign(std::move(key), std::move(*item));
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    // Set by skipMisc on an unterminated comment and read by document.
    bool broken_ = false;
};

// The text is needed only during the call, since the tree holds its own strings. error may be
// null, and it is left untouched on success.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error)
{
    PlistParser parser(xml);
    auto result = parser.document();
    if (!result && error)
        *error = parser.error.empty() ? "malformed property list" : parser.error;
    return result;
}

std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error)
{
    // 16 << 20 is 16777216 bytes; a file of exactly that size is still accepted. The limit caps
    // the buffer allocated below.
    constexpr off_t MaxSize = 16 << 20;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    struct stat st{};
    // Examines the open descriptor and not the path, so the checks apply to the same file that is
    // read afterwards. Directories and devices are refused here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MaxSize) {
        ::close(fd);
        if (error)
            *error = "not a readable property list file: " + path;
        return std::nullopt;
    }
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    // read may deliver less than requested, so it is repeated from the point reached. An empty
    // file skips the loop and then fails in the parser for lack of an element.
    while (got < data.size()) {
        ssize_t n = ::read(fd, &data[got], data.size() - got);
        // A signal can interrupt read before any data has arrived; that is no failure, and the
        // call is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // If the file got shorter after fstat, the rest of the buffer still holds zero bytes, which
    // the parser would take for text after the document.
    data.resize(got);
    return parsePlist(data, error);
}

} // namespace Vorla::Platform
