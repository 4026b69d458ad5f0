// The settings file on QSettings: values kept as given, the file replaced whole, and a file that
// cannot be used refused with what is wrong, never read.
#include "shell/qt/qt_settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace parley::shell::qt {
namespace {

std::string pathIn(const QTemporaryDir& folder, const char* name) {
    return folder.filePath(QString::fromUtf8(name)).toStdString();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(QtSettingsStore, KeepsTextAndBytesAsGivenAcrossRuns) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = pathIn(folder, "made/parleybook.conf");
    const std::string text = "/home/u/\xC3\xA9t\xC3\xA9 & [x].tlk";
    const std::string bytes = "/home/u/\xE9t\xE9\t=;.tlk"; // not UTF-8
    const std::string lookalike = "base64:AAAA";
    {
        QtSettingsStore::Opened opened = QtSettingsStore::open(path);
        ASSERT_NE(opened.store, nullptr) << opened.problem;
        EXPECT_EQ(opened.problem, "");
        opened.store->setValue("recent/1", text);
        opened.store->setValue("recent/2", bytes);
        opened.store->setValue("recent/3", lookalike);
        opened.store->setValue("window/width", "800");
        EXPECT_TRUE(opened.store->flush()) << "the folder is made as well";
    }
    QtSettingsStore::Opened again = QtSettingsStore::open(path);
    ASSERT_NE(again.store, nullptr) << again.problem;
    EXPECT_EQ(again.store->value("recent/1"), text);
    EXPECT_EQ(again.store->value("recent/2"), bytes);
    EXPECT_EQ(again.store->value("recent/3"), lookalike);
    EXPECT_EQ(again.store->value("window/width"), "800");
    EXPECT_EQ(again.store->value("window/height"), std::nullopt);
    again.store->remove("recent");
    EXPECT_EQ(again.store->value("recent/1"), std::nullopt);
    EXPECT_EQ(again.store->value("window/width"), "800");
}

TEST(QtSettingsStore, AFlushReplacesTheFileWhole) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = pathIn(folder, "parleybook.conf");
    QtSettingsStore::Opened opened = QtSettingsStore::open(path);
    ASSERT_NE(opened.store, nullptr);
    opened.store->setValue("recent/1", "/a.tlk");
    ASSERT_TRUE(opened.store->flush());
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    opened.store->setValue("recent/1", "/b.tlk");
    ASSERT_TRUE(opened.store->flush());
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A new file renamed over the old one, never the old one written in place.
    EXPECT_NE(before.st_ino, after.st_ino);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Asked to write soon, the store writes neither at once nor at the event loop's next turns
// (where the list of an Open is painted), but a moment later, the changes in between in the
// same write; and a store that ends first writes what it holds at its end.
TEST(QtSettingsStore, AWriteAskedForSoonComesAMomentLaterOrAtTheEnd) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = pathIn(folder, "parleybook.conf");
    QtSettingsStore::Opened opened = QtSettingsStore::open(path);
    ASSERT_NE(opened.store, nullptr);
    QElapsedTimer clock;
    clock.start();
    opened.store->setValue("recent/1", "/a.tlk");
    opened.store->flushSoon();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    opened.store->setValue("recent/2", "/b.tlk");
    opened.store->flushSoon();
    QCoreApplication::processEvents();
    if (clock.elapsed() < QtSettingsStore::WriteDelayMs) {
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)))
            << "written on the way of what the user waits for";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileBytes(path).find("/b.tlk") != std::string::npos; },
                                10000));
    // A coarse timer may come up to 5% early.
    EXPECT_GE(clock.elapsed(), QtSettingsStore::WriteDelayMs * 9 / 10);
    EXPECT_NE(fileBytes(path).find("/a.tlk"), std::string::npos);

    opened.store->setValue("recent/3", "/c.tlk");
    opened.store->flushSoon();
    opened.store.reset();
    EXPECT_NE(fileBytes(path).find("/c.tlk"), std::string::npos) << "lost at the store's end";
    QtSettingsStore::Opened again = QtSettingsStore::open(path);
    ASSERT_NE(again.store, nullptr);
    EXPECT_EQ(again.store->value("recent/3"), "/c.tlk");
}

TEST(QtSettingsStore, AFileThatCannotBeUsedIsRefusedWithWhatIsWrong) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* what;
        std::string content; // empty: a folder in the file's place
        const char* says;
    } cases[] = {
        {"a folder", "", "cannot be read"},
        {"an unclosed section", "[recent\n1=/a.tlk\n", "is damaged"},
        {"binary",
         std::string("\x7F"
                     "ELF\0\x01\x02[\xFF\xFE]\n=\0\0",
                     16),
         "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pathIn(folder, c.what);
        if (c.content.empty())
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        else
            writeBytes(path, c.content);
        const QtSettingsStore::Opened opened = QtSettingsStore::open(path);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.problem.find("The settings file " + path), std::string::npos)
            << opened.problem;
        EXPECT_NE(opened.problem.find(c.says), std::string::npos) << opened.problem;
    }
}

} // namespace
} // namespace parley::shell::qt
