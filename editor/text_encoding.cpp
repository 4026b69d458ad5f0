#include "editor/main_dialog.h"
#include "editor/recovery_session.h"

#include "talktable/code_page_detection.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace parley::editor {
namespace {

using talktable::CodePage;

constexpr std::array<EncodingChoice, 9> Choices{{
    {CodePage::Windows1252, "&Western (Windows-1252)", 1252},
    {CodePage::Windows1250, "&Central European (Windows-1250)", 1250},
    {CodePage::Windows1251, "C&yrillic (Windows-1251)", 1251},
    {CodePage::Windows1253, "&Greek (Windows-1253)", 1253},
    {CodePage::Windows1254, "&Turkish (Windows-1254)", 1254},
    {CodePage::Windows1255, "&Hebrew (Windows-1255)", 1255},
    {CodePage::Windows1256, "&Arabic (Windows-1256)", 1256},
    {CodePage::Windows1257, "&Baltic (Windows-1257)", 1257},
    {CodePage::Windows1258, "&Vietnamese (Windows-1258)", 1258},
}};

constexpr unsigned commandOf(std::size_t choice) {
    return EncodingMenuCommands + 16u * static_cast<unsigned>(choice);
}

// After the checked page's label: why it applies.
std::string_view reasonText(CodePageReason reason) {
    switch (reason) {
    case CodePageReason::Default:
        return {};
    case CodePageReason::Detected:
        return " - detected";
    case CodePageReason::Chosen:
        return " - chosen";
    case CodePageReason::CommandLine:
        return " - from --encoding";
    }
    return {};
}

} // namespace

std::span<const EncodingChoice> encodingChoices() noexcept {
    return Choices;
}

void MainDialog::appendEncodingMenu() {
    appendSystemSubmenu("Te&xt encoding", EncodingSubmenu);
    for (std::size_t i = 0; i < Choices.size(); ++i)
        appendSystemMenuCheckItem(Choices[i].label, commandOf(i),
                                  Choices[i].page == document_.codePage(), EncodingSubmenu);
}

bool MainDialog::runEncodingMenuCommand(unsigned command) {
    for (std::size_t i = 0; i < Choices.size(); ++i)
        if (command == commandOf(i)) {
            setCodePage(Choices[i].page, CodePageReason::Chosen);
            // Kept for the file, which opens in it again; a table without a file keeps it
            // once it is saved.
            settings_.setCodePageFor(document_.currentPath(), Choices[i].page);
            return true;
        }
    return false;
}

void MainDialog::setCodePage(talktable::CodePage page) {
    setCodePage(page, codePageReason_);
}

void MainDialog::setRunCodePage(talktable::CodePage page) {
    runCodePage_ = true;
    setCodePage(page, CodePageReason::CommandLine);
}

void MainDialog::setCodePage(talktable::CodePage page, CodePageReason reason) {
    document_.setCodePage(page);
    if (recovery_)
        recovery_->codePageChanged();
    codePageReason_ = reason;
    if (!isRunning())
        return;
    for (std::size_t i = 0; i < Choices.size(); ++i) {
        const bool applies = Choices[i].page == page;
        if (applies)
            static_cast<void>(setTextCodePage(Choices[i].windowsNumber));
        setSystemMenuItemChecked(commandOf(i), applies);
        std::string label(Choices[i].label);
        if (applies)
            label += reasonText(reason);
        setSystemMenuItemText(commandOf(i), label);
    }
}

void MainDialog::applyFileCodePage(const std::string& path) {
    // Without settings or detection, the code page is the run's, as it always was.
    if (runCodePage_ || (!settings_.kept() && detector_ == nullptr))
        return;
    if (const std::optional<talktable::CodePage> chosen = settings_.codePageFor(path)) {
        setCodePage(*chosen, CodePageReason::Chosen);
        return;
    }
    if (detector_ != nullptr)
        if (const std::optional<talktable::CodePage> detected = detector_(document_.table())) {
            setCodePage(*detected, CodePageReason::Detected);
            return;
        }
    setCodePage(talktable::CodePage::Windows1252, CodePageReason::Default);
}

std::optional<talktable::CodePage> detectConfidentCodePage(const talktable::EntryTable& table) {
    // Open waits for this, and the detector is slow (about 0.9 ms a KiB of Cyrillic text): the
    // names and texts with a byte above 0x7F among at most MaxLooked entries spread evenly over
    // the table, each cut to MaxPiece, make a sample of the detection's size taken evenly
    // from all of them, not only from the first.
    constexpr std::uint32_t MaxLooked = 4096;
    constexpr std::size_t MaxPiece = 1024;
    constexpr std::size_t SampleBytes = talktable::CodePageSampleBytes;
    const std::uint32_t count = table.entryCount();
    const std::uint32_t step = count > MaxLooked ? count / MaxLooked : 1;
    std::vector<std::string_view> pieces;
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < count; i += step)
        for (const std::string_view bytes : {table.miscNameText(i), table.entryTextBytes(i)})
            if (std::any_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
                pieces.push_back(bytes.substr(0, MaxPiece));
                total += pieces.back().size() + 1;
            }
    std::string sample;
    std::size_t seen = 0;
    for (const std::string_view piece : pieces) {
        if (sample.size() >= SampleBytes)
            break;
        seen += piece.size() + 1;
        // Taken while the sample is behind its share of the pieces passed.
        if (total <= SampleBytes || sample.size() * total <= seen * SampleBytes) {
            sample.append(piece.substr(0, SampleBytes - sample.size()));
            sample.push_back('\n');
        }
    }
    const talktable::CodePageGuess guess = talktable::detectCodePage(sample);
    if (guess.kind != talktable::CodePageGuess::Kind::Found || !guess.page ||
        guess.confidence < ConfidentDetection)
        return std::nullopt;
    return guess.page;
}

} // namespace parley::editor
