// Whether the terminal takes UTF-8, told by the locale's name where the
// system's locale files would tell the same.
#include "platform/linux/utf8_locale.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace quillfader {
namespace {

using posix::utf8ByLocaleName;

// The expected value has three states: true or false where the name settles the character set, and
// nullopt where it does not. en_US and german name no character set, and the /opt path gives
// nullopt although it ends in .UTF-8. An @ modifier after the set is passed over, and UTF-16
// counts as false.
TEST(Utf8Locale, NamesTellTheirCharacterSet) {
    struct Case {
        const char* name;
        std::optional<bool> utf8;
    } cases[] = {
        {"C", false},
        {"POSIX", false},
        {"C.UTF-8", true},
        {"C.utf8", true},
        {"en_US.UTF-8", true},
        {"de_DE.Utf-8@euro", true},
        {"en_US.ISO-8859-1", false},
        {"ru_RU.KOI8-R", false},
        {"en_US.UTF-16", false},
        {"en_US", std::nullopt},
        {"german", std::nullopt},
        {"/opt/locales/x.UTF-8", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ByLocaleName(c.name), c.utf8) << c.name;
}

// Each installed locale among these answers by its name as by its files.
TEST(Utf8Locale, TheNameAgreesWithTheLocaleFiles) {
    int installed = 0;
    for (const char* name :
         {"C", "POSIX", "C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.ISO-8859-1"}) {
        // setlocale returns null for a locale that is not installed and leaves the current one in
        // place, so going on would compare this name with the files of the one before.
        if (!std::setlocale(LC_CTYPE, name)) continue;
        ++installed;
        // nl_langinfo answers for the locale setlocale has just chosen, so the order of the two
        // calls matters.
        bool filesSay = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
        EXPECT_EQ(utf8ByLocaleName(name), filesSay) << name;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_GE(installed, 2);  // C and POSIX at least
}

// Holds the three locale variables while a test changes them and puts them back when it goes out
// of scope, also after a failed check. An unset variable is kept as nullopt, apart from an empty
// one, and is unset again.
class Environment {
  public:
    Environment() {
        // The value is copied into a string because a later setenv may invalidate the pointer
        // getenv gave.
        for (int i = 0; i < 3; ++i)
            if (const char* value = std::getenv(names_[i])) saved_[i] = value;
    }
    ~Environment() {
        for (int i = 0; i < 3; ++i)
            saved_[i] ? ::setenv(names_[i], saved_[i]->c_str(), 1) : ::unsetenv(names_[i]);
    }
    // Null removes a variable while "" sets it to empty, two cases the rows below tell apart. The
    // values stand in the order of names_.
    void set(const char* all, const char* ctype, const char* lang) {
        const char* values[] = {all, ctype, lang};
        for (int i = 0; i < 3; ++i)
            values[i] ? ::setenv(names_[i], values[i], 1) : ::unsetenv(names_[i]);
    }

  private:
    const char* names_[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> saved_[3];
};

TEST(Utf8Locale, TheFirstOfLcAllLcCtypeAndLangThatIsNotEmptyChooses) {
    Environment environment;
    struct Case {
        const char *all, *ctype, *lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},   {nullptr, nullptr, "C.UTF-8", true},
        {"C", nullptr, "C.UTF-8", false},     {"", "", "C.UTF-8", true},
        {nullptr, "C.UTF-8", "C", true},      {"C.UTF-8", "C", "C", true},
        {nullptr, "POSIX", "C.UTF-8", false},
    };
    for (const Case& c : cases) {
        environment.set(c.all, c.ctype, c.lang);
        EXPECT_EQ(posix::localeTakesUtf8(), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace quillfader
