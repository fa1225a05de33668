/*
 * Parses a form resource by hand. The reader keeps a position and a line count in the text, reads
 * one object recursively with its properties and nested objects, and raises EFormError with the
 * current line on any unexpected input. ReadFormResource then requires the text to end after the
 * outermost 'end'. The typed accessors check which alternative of the variant a property holds,
 * and name the needed kind when it is another.
 */
#include "platform/vcl/FormReader.h"

#include <cctype>
#include <charconv>

namespace vcl {
namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A dot may occur inside a name, so Font.Height reads as one name, but a name cannot start with a
// digit or a dot.
bool IsNamePart(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    TFormObject Object() {
        SkipSpace();
        // The line is taken after the space is skipped, so an error points at the keyword itself.
        const int line = line_;
        if (Name() != "object") throw EFormError(line, "expected 'object'");
        TFormObject object;
        object.line = line;
        object.name = Name();
        Expect(':');
        object.className = Name();
        for (;;) {
            SkipSpace();
            // `at` is the line of the word: it becomes the property's line and lets Rewind restore
            // the count.
            const int at = line_;
            const std::string word = Name();
            if (word == "end") return object;
            if (word == "object") {
                // Step back over 'object' so that the nested call reads it again as its own
                // keyword.
                Rewind(word, at);
                object.children.push_back(Object());
                continue;
            }
            Expect('=');
            // A word that is neither 'end' nor 'object' must be a property, so anything but '='
            // after it is an error.
            object.properties.push_back({word, Value(), at});
        }
    }

    void ExpectEnd() {
        SkipSpace();
        if (pos_ != text_.size()) throw EFormError(line_, "text after the last 'end'");
    }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    void Rewind(const std::string& word, int line) {
        // Valid only right after Name returned `word`, because Name stops just past the word's
        // last character and skips no space after it.
        pos_ -= word.size();
        line_ = line;
    }

    bool Next(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c) {
        if (!Next(c)) throw EFormError(line_, std::string("expected '") + c + "'");
    }

    std::string Name() {
        SkipSpace();
        if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) throw EFormError(line_, "expected a name");
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsNamePart(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    TFormValue Value() {
        SkipSpace();
        if (pos_ >= text_.size()) throw EFormError(line_, "expected a value");
        const char c = text_[pos_];
        if (c == '\'') return Text();
        if (c == '[') return Set();
        // A bare name becomes a TIdentifier, so the variant tells it apart from a quoted text.
        if (IsNameStart(c)) return TIdentifier{Name()};
        // Anything else is read as an integer; std::from_chars accepts a leading '-' but not '+'.
        return Integer();
    }

    std::string Text() {
        std::string text;
        ++pos_;
        for (;;) {
            // A text must close on its own line.
            if (pos_ >= text_.size() || text_[pos_] == '\n') throw EFormError(line_, "unterminated text");
            if (text_[pos_] == '\'') {
                // Two quotes in a row keep the second as one quote: 'it''s' gives it's. A single
                // quote ends the text.
                if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\'') break;
                ++pos_;
            }
            text += text_[pos_++];
        }
        ++pos_;
        return text;
    }

    TIdentifierSet Set() {
        ++pos_;
        TIdentifierSet members;
        // An empty set [] is allowed, but a trailing comma is not, since Name then fails on ']'.
        if (Next(']')) return members;
        do members.push_back(Name());
        while (Next(','));
        Expect(']');
        return members;
    }

    int Integer() {
        int value = 0;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const auto [stop, error] = std::from_chars(begin, end, value);
        // A number running straight into a name character, such as 12px, is refused rather than
        // split; a value too large for int also fails here.
        if (error != std::errc() || (stop < end && IsNamePart(*stop))) throw EFormError(line_, "expected a value");
        pos_ += static_cast<std::size_t>(stop - begin);
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

template <class T>
const T& ValueAs(const TFormProperty& property, const char* kind) {
    // A property of another kind, such as Left = 'x', raises an error naming the kind that was
    // needed.
    if (const T* value = std::get_if<T>(&property.value)) return *value;
    throw EFormError(property.line, property.name + " needs " + kind);
}

}  // namespace

EFormError::EFormError(int line, const std::string& what)
    : std::runtime_error("form resource, line " + std::to_string(line) + ": " + what) {}

TFormObject ReadFormResource(std::string_view text) {
    Reader reader(text);
    TFormObject object = reader.Object();
    reader.ExpectEnd();
    return object;
}

int IntegerValue(const TFormProperty& property) { return ValueAs<int>(property, "an integer"); }
const std::string& TextValue(const TFormProperty& property) { return ValueAs<std::string>(property, "a text"); }
const std::string& NameValue(const TFormProperty& property) {
    return ValueAs<TIdentifier>(property, "a name").name;
}
const TIdentifierSet& SetValue(const TFormProperty& property) { return ValueAs<TIdentifierSet>(property, "a set"); }

}  // namespace vcl
