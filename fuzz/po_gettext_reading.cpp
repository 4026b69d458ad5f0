/*
 * Reads one PO text with two readers, libgettextpo and tlktool, into the same plain structure and
 * describes the first difference. checkPoReaderOn runs both and passes the results to
 * readingsDiffer, which settles acceptance before it compares messages. The library wants a path
 * and reports errors through callbacks, so its text goes through a memory file, and a thread-local
 * pointer leads the callbacks to the error record of the read in progress. Strings are copied out
 * of the library's file before it is freed.
 */
#include "fuzz/po_gettext_reading.h"

#include <gettext-po.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace parley::fuzz {
namespace {

// libgettextpo reports through callbacks; a fatal one must not return, so it jumps back to
// the one place that reads the file. Only plain data lives between the two.
struct ReadErrors {
    std::jmp_buf fatal;
    std::string first;
};
// Set only while readFile is inside the library; while it is null, note ignores what is reported.
thread_local ReadErrors* currentErrors = nullptr;

void note(int severity, std::size_t line, const char* text) {
    if (currentErrors == nullptr)
        return;
    if (severity != PO_SEVERITY_WARNING && currentErrors->first.empty())
        currentErrors->first = (line != static_cast<std::size_t>(-1) && line != 0
                                    ? "line " + std::to_string(line) + ": "
                                    : std::string()) +
                               (text != nullptr ? text : "");
    // The temporary strings above are already destroyed at this point. A jump that skipped their
    // destructors would be undefined behaviour, so no object with a destructor may be alive in
    // this function here.
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(currentErrors->fatal, 1);
}

void onError(int severity, po_message_t, const char*, std::size_t line, std::size_t, int,
             const char* text) {
    note(severity, line, text);
}

void onError2(int severity, po_message_t, const char*, std::size_t line1, std::size_t, int,
              const char* text1, po_message_t, const char*, std::size_t, std::size_t, int,
              const char*) {
    note(severity, line1, text1);
}

const po_xerror_handler Handler = {onError, onError2};

po_file_t readFile(const char* path, ReadErrors& errors) {
    currentErrors = &errors;
    // The jump target has to exist before the library can call back. A fatal error arrives here as
    // a second, nonzero return from setjmp, and the read then answers null with the reason left in
    // errors.
    if (setjmp(errors.fatal) != 0) {
        currentErrors = nullptr;
        return nullptr;
    }
    po_file_t file = po_file_read(path, &Handler);
    currentErrors = nullptr;
    if (file == nullptr && errors.first.empty())
        errors.first = "cannot be read";
    return file;
}

std::string cut(std::string_view text) {
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace

GettextReading readWithGettext(std::string_view text) {
    GettextReading reading;
    const int fd = ::memfd_create("reference.po", 0);
    if (fd < 0) {
        reading.error = "no memory file";
        return reading;
    }
    std::size_t written = 0;
    // write may take fewer bytes than it was offered, so the next round goes on from where the
    // last one stopped.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // Opening a descriptor's /proc path gives a fresh file position at the start, although fd
    // itself now stands after the written text. fd must stay open until readFile returns, since
    // the path is valid only as long as it is.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ReadErrors errors;
    po_file_t file = readFile(path.c_str(), errors);
    ::close(fd);
    // The library can hand back a file after reporting errors that were not fatal, so a recorded
    // error is enough for a refusal, and the file still has to be freed.
    if (file == nullptr || !errors.first.empty()) {
        if (file != nullptr)
            po_file_free(file);
        reading.error = errors.first;
        return reading;
    }
    reading.ok = true;
    const char* const* domains = po_file_domains(file);
    for (const char* const* domain = domains; *domain != nullptr; ++domain)
        reading.domains.emplace_back(*domain);
    for (const std::string& domain : reading.domains) {
        po_message_iterator_t iterator = po_message_iterator(file, domain.c_str());
        while (po_message_t message = po_next_message(iterator)) {
            tlktool::PoMessage m;
            m.domain = domain;
            // Null means the message has no msgctxt, which is not the same as an empty one; the
            // flag keeps the two apart once both are empty strings.
            if (const char* context = po_message_msgctxt(message); context != nullptr) {
                m.hasContext = true;
                m.context = context;
            }
            m.msgid = po_message_msgid(message);
            if (const char* plural = po_message_msgid_plural(message); plural != nullptr) {
                m.hasPlural = true;
                m.msgidPlural = plural;
                // Forms are fetched by index until the library answers null. A message without a
                // plural gets exactly one form instead.
                for (int i = 0; const char* form = po_message_msgstr_plural(message, i); ++i)
                    m.msgstr.emplace_back(form);
            } else {
                m.msgstr.emplace_back(po_message_msgstr(message));
            }
            m.fuzzy = po_message_is_fuzzy(message) != 0;
            m.obsolete = po_message_is_obsolete(message) != 0;
            if (const char* comments = po_message_extracted_comments(message); comments != nullptr)
                m.extractedComments = comments;
            reading.messages.push_back(std::move(m));
        }
        po_message_iterator_free(iterator);
    }
    po_file_free(file);
    return reading;
}

GettextReading readWithTlktool(std::string_view text) {
    GettextReading reading;
    const tlktool::PoReadResult result = tlktool::readPo(text, [&](const tlktool::PoMessage& m) {
        reading.messages.push_back(m);
        if (std::find(reading.domains.begin(), reading.domains.end(), m.domain) ==
            reading.domains.end())
            reading.domains.emplace_back(m.domain);
    });
    reading.ok = result.ok;
    reading.error = result.error;
    return reading;
}

bool holdsZero(const GettextReading& reading) {
    // Domains and extracted comments are not searched; a zero in the other strings of a single
    // message is enough to make the whole reading incomparable.
    for (const tlktool::PoMessage& m : reading.messages) {
        bool zero = m.context.find('\0') != std::string::npos ||
                    m.msgid.find('\0') != std::string::npos ||
                    m.msgidPlural.find('\0') != std::string::npos;
        for (const std::string& form : m.msgstr)
            zero = zero || form.find('\0') != std::string::npos;
        if (zero)
            return true;
    }
    return false;
}

std::string readingsDiffer(const GettextReading& ours, const GettextReading& gettext) {
    // gettext cuts each string at a zero character, where tlktool keeps it for the import to
    // refuse: such readings are not comparable.
    if (holdsZero(ours))
        return {};
    if (ours.ok != gettext.ok)
        return ours.ok ? "tlktool accepts what gettext refuses (" + gettext.error + ")"
                       : "tlktool refuses (" + ours.error + ") what gettext accepts";
    if (!ours.ok)
        return {};
    // gettext lists the messages by domain, in the order the domains first appear.
    std::vector<const tlktool::PoMessage*> ordered;
    // Regroups our messages to match, keeping their order within a domain: a1, b1, a2 with the
    // domains a, b becomes a1, a2, b1.
    for (const std::string& domain : gettext.domains)
        for (const tlktool::PoMessage& m : ours.messages)
            if (m.domain == domain)
                ordered.push_back(&m);
    // A message of ours in a domain that gettext does not list is missing from ordered, so the
    // first test catches it. The second makes index i valid in both lists below.
    if (ordered.size() != ours.messages.size() || ordered.size() != gettext.messages.size())
        return "tlktool reads " + std::to_string(ours.messages.size()) + " messages, gettext " +
               std::to_string(gettext.messages.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const tlktool::PoMessage& a = *ordered[i];
        const tlktool::PoMessage& b = gettext.messages[i];
        std::vector<std::string> formsA;
        for (const std::string& form : a.msgstr)
            formsA.push_back(cut(form));
        const std::string where = "message " + std::to_string(i) + ": ";
        if (a.domain != b.domain)
            return where + "domain";
        // The flag is compared beside the text because an absent context and an empty one have
        // equal text.
        if (a.hasContext != b.hasContext || cut(a.context) != b.context)
            return where + "msgctxt";
        if (cut(a.msgid) != b.msgid)
            return where + "msgid \"" + cut(a.msgid) + "\" against \"" + b.msgid + "\"";
        if (a.hasPlural != b.hasPlural || cut(a.msgidPlural) != b.msgidPlural)
            return where + "msgid_plural";
        if (formsA != b.msgstr)
            return where + "msgstr";
        if (a.fuzzy != b.fuzzy)
            return where + "fuzzy";
        if (a.obsolete != b.obsolete)
            return where + "obsolete";
        if (a.extractedComments != b.extractedComments)
            return where + "extracted comments \"" + a.extractedComments + "\" against \"" +
                   b.extractedComments + "\"";
    }
    return {};
}

std::string checkPoReaderOn(std::string_view input) {
    const GettextReading ours = readWithTlktool(input);
    // rfind with position 0 tests for a prefix. Refusals worded this way are the deliberate ones,
    // so their message text in the PO reader and this prefix have to change together.
    if (!ours.ok && ours.error.rfind("the file is ", 0) == 0)
        return {};
    if (input.substr(0, 3) == "\xEF\xBB\xBF")
        input.remove_prefix(3);
    return readingsDiffer(ours, readWithGettext(input));
}

} // namespace parley::fuzz
