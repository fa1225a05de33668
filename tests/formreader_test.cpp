// The reader of form resources: what it makes of a resource, and where it
// says a broken one breaks.
#include <gtest/gtest.h>

#include "platform/vcl/FormReader.h"

using vcl::EFormError;
using vcl::ReadFormResource;
using vcl::TFormObject;

namespace {

const char kResource[] = R"(object Form1: TForm1
  Left = 329
  Font.Height = -11
  Caption = 'It''s ok'
  BorderIcons = [biSystemMenu, biMinimize]
  Icons = []
  Align = alTop
  object Box: TGroupBox
    object Button1: TButton
      Caption = 'Расшифровать файл'
      OnClick = Button1Click
    end
  end
  object OpenDialog1: TOpenDialog
  end
end
)";

TEST(FormReader, ReadsObjectsSettingsAndNesting) {
    const TFormObject form = ReadFormResource(kResource);
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    // The six settings keep the order in which they are written, so each check below picks its
    // setting by position.
    ASSERT_EQ(form.properties.size(), 6u);
    EXPECT_EQ(vcl::IntegerValue(form.properties[0]), 329);
    EXPECT_EQ(form.properties[1].name, "Font.Height");
    EXPECT_EQ(vcl::IntegerValue(form.properties[1]), -11);
    EXPECT_EQ(vcl::TextValue(form.properties[2]), "It's ok");
    EXPECT_EQ(vcl::SetValue(form.properties[3]), (vcl::TIdentifierSet{"biSystemMenu", "biMinimize"}));
    EXPECT_TRUE(vcl::SetValue(form.properties[4]).empty());
    EXPECT_EQ(vcl::NameValue(form.properties[5]), "alTop");
    EXPECT_EQ(form.properties[5].line, 7);

    ASSERT_EQ(form.children.size(), 2u);
    const TFormObject& box = form.children[0];
    EXPECT_EQ(box.className, "TGroupBox");
    ASSERT_EQ(box.children.size(), 1u);
    const TFormObject& button = box.children[0];
    EXPECT_EQ(button.name, "Button1");
    EXPECT_EQ(button.line, 9);
    EXPECT_EQ(vcl::TextValue(button.properties[0]), "Расшифровать файл");
    EXPECT_EQ(vcl::NameValue(button.properties[1]), "Button1Click");
    EXPECT_EQ(form.children[1].className, "TOpenDialog");
}

// A value is read by the call that names the kind wanted. Caption holds text, so asking it for an
// integer throws, and the message gives Caption's line (4) and its name.
TEST(FormReader, AValueOfTheWrongKindIsAnErrorOnItsLine) {
    const TFormObject form = ReadFormResource(kResource);
    try {
        vcl::IntegerValue(form.properties[2]);
        FAIL() << "no error";
    } catch (const EFormError& error) {
        EXPECT_STREQ(error.what(), "form resource, line 4: Caption needs an integer");
    }
}

// One broken resource: `name` becomes the test's suffix, `text` is the whole resource, and `error`
// is the exact message expected.
struct BrokenCase {
    const char* name;
    const char* text;
    const char* error;
};

class BrokenResource : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenResource, IsReportedWithItsLine) {
    try {
        ReadFormResource(GetParam().text);
        FAIL() << "no error";
    } catch (const EFormError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenResource,
    ::testing::Values(
        BrokenCase{"empty", "", "form resource, line 1: expected a name"},
        BrokenCase{"not_an_object", "thing Form1: TForm1\nend", "form resource, line 1: expected 'object'"},
        BrokenCase{"no_class", "object Form1\nend", "form resource, line 2: expected ':'"},
        BrokenCase{"no_end", "object Form1: TForm1\n  Left = 1\n", "form resource, line 3: expected a name"},
        BrokenCase{"no_equals", "object Form1: TForm1\n  Left 1\nend", "form resource, line 2: expected '='"},
        BrokenCase{"unterminated_text", "object F: T\n  Caption = 'abc\nend", "form resource, line 2: unterminated text"},
        BrokenCase{"number_with_letters", "object F: T\n  Left = 12px\nend", "form resource, line 2: expected a value"},
        BrokenCase{"open_set", "object F: T\n  Icons = [a, b\nend", "form resource, line 3: expected ']'"},
        BrokenCase{"text_after_end", "object F: T\nend\nend", "form resource, line 3: text after the last 'end'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
