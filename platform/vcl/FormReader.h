// Reads a form resource: the text that describes a form's components, their
// settings and the handlers of their events.
//
//   object Form1: TForm1
//     Caption = 'MorvekCoDec'
//     BorderIcons = [biSystemMenu, biMinimize]
//     object Button1: TButton
//       Left = 8
//       OnClick = Button1Click
//     end
//   end
//
// A value is an integer, a text in single quotes ('' stands for one quote;
// the text is UTF-8), a name, or a set of names in brackets. Components
// nest: a component written inside another is its child.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vcl {

struct TIdentifier {
    std::string name;
    bool operator==(const TIdentifier&) const = default;
};
using TIdentifierSet = std::vector<std::string>;
using TFormValue = std::variant<int, std::string, TIdentifier, TIdentifierSet>;

struct TFormProperty {
    std::string name;  // e.g. "Caption" or "Font.Height"
    TFormValue value;
    int line;
};

struct TFormObject {
    std::string name;
    std::string className;
    std::vector<TFormProperty> properties;
    std::vector<TFormObject> children;
    int line = 0;
};

// A resource that cannot be read or that asks for what no component has.
class EFormError : public std::runtime_error {
public:
    EFormError(int line, const std::string& what);
};

// The one object the resource describes, with everything inside it.
TFormObject ReadFormResource(std::string_view text);

// The value of `property` as the type a setting needs, or EFormError.
int IntegerValue(const TFormProperty& property);
const std::string& TextValue(const TFormProperty& property);
const std::string& NameValue(const TFormProperty& property);
const TIdentifierSet& SetValue(const TFormProperty& property);

}  // namespace vcl
