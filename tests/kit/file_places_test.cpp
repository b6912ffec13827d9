/*
 * Checks which folder documentsFolder() names as a temporary home fills up: the home itself, then
 * its Documents folder, then the one set in user-dirs.dirs. EnvScope points HOME and
 * XDG_CONFIG_HOME into that home, and each step builds on the folders the one before left.
 */
#include "kit/file_places.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace ht {
namespace {

// Sets an environment variable while it lives, then puts the old value back.
class EnvScope
{
public:
    EnvScope(const char* name, const std::string& value) : m_name(name)
    {
        // Held as an optional, a variable that was unset stays distinct from one set to an empty
        // text.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvScope()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

QString qpath(const std::filesystem::path& path)
{
    return QDir::cleanPath(QString::fromStdString(path.string()));
}

TEST(FilePlaces, DialogsStartInTheDocumentsFolderOrAtHomeWhereThereIsNone)
{
    const test::TempFolder home("ht-places");
    const EnvScope homeVar("HOME", home.path().string());
    const EnvScope config("XDG_CONFIG_HOME", (home.path() / ".config").string());
    EXPECT_EQ(QDir::cleanPath(documentsFolder()), qpath(home.path()));

    std::filesystem::create_directories(home.path() / "Documents");
    EXPECT_EQ(QDir::cleanPath(documentsFolder()), qpath(home.path() / "Documents"));

    // The desktop's own name for the folder, in the user's language.
    std::filesystem::create_directories(home.path() / ".config");
    std::filesystem::create_directories(home.path() / "Dokumente");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // next line needs it.
    std::ofstream(home.path() / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(QDir::cleanPath(documentsFolder()), qpath(home.path() / "Dokumente"));
}

} // namespace
} // namespace ht
