/*
 * Turns an Access database into a new SQLite catalogue, leaving the parsing to a separate reader
 * program. convert() checks the file's first page and creates the target; runReader() then takes
 * bytes from the reader's pipe, FrameCutter cuts them into frames, and Conversion checks their
 * order and writes through NewCatalogue. All of it is one transaction, committed by finish() once
 * the End frame has come. Frames are views into the cutter's buffer and must be used before it
 * changes. A problem after the target's creation removes the target and returns a French reason.
 */
#include "store/AccessConversion.h"

#include "store/Catalogue.h"
#include "store/CatalogueMaker.h"
#include "store/SettingsRow.h"
#include "store/access/AccessFrames.h"
#include "store/sqlite/SqlFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; the reader is started with the same environment.
extern char** environ;

namespace AccessConversion
{

namespace
{

// Bounds each wait for output, not the whole reading: a slow reader that keeps writing is not
// stopped by it.
constexpr int defaultSilenceLimitMs = 30000;
int& silenceLimitMs()
{
    static int limit = defaultSilenceLimitMs;
    return limit;
}

QString& readerForTests()
{
    static QString program;
    return program;
}

// The largest frame the reader can honestly write: 255 columns of a full value each.
constexpr qint64 largestFrame = 255 * ((1 << 20) + 4) + 16;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

quint32 littleEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Put together byte by byte, so neither the alignment of the address nor the machine's byte
    // order matters: 10 27 00 00 gives 0x2710, which is 10000.
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// --- The file's first page ------------------------------------------------------------

enum class HeaderVerdict { Unreadable, NotAccess, Truncated, Password, Encrypted, Readable };

struct Header {
    HeaderVerdict verdict = HeaderVerdict::NotAccess;
    // Means something only once the signature was recognised: the default 0 is also the number of
    // Jet 3.
    int version = 0;
};

// The first page's settings are hidden under RC4 with a key every reader knows.
void rc4(const std::array<unsigned char, 4>& key, unsigned char* data, int length)
{
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[size_t(i)] = static_cast<unsigned char>(i);
    // Key scheduling: the four key bytes repeat over the 256 steps.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[size_t(i)] + key[size_t(i % 4)]) & 0xFF;
        std::swap(state[size_t(i)], state[size_t(j)]);
    }
    // Each byte is combined by XOR with the next byte of the key stream, in place, so the same
    // call both hides and reveals.
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[size_t(i)]) & 0xFF;
        std::swap(state[size_t(i)], state[size_t(j)]);
        data[n] ^= state[(state[size_t(i)] + state[size_t(j)]) & 0xFF];
    }
}

bool allZero(const unsigned char* bytes, int length)
{
    return std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
}

void revealSettings(QByteArray& page, int version)
{
    // Needs a whole page: the caller has checked its size. The shorter range ends at 0x96, beyond
    // the farthest field read later, the 8-byte date at 0x72.
    rc4({0xC7, 0xDA, 0x39, 0x6B}, reinterpret_cast<unsigned char*>(page.data()) + 0x18,
        version == 0 ? 126 : 128);
}

// An encrypted ("encoded") database has the key of its pages on the first page.
bool isEncrypted(const QByteArray& revealed)
{
    // The field makes sense only after revealSettings().
    return littleEndian32(revealed.constData() + 0x3e) != 0;
}

// A database password is kept on the first page (Jet 4 and later mask it
// with the file's creation date). A blank one reads as zeros.
bool hasPassword(QByteArray revealed, int version)
{
    // The page was passed by value, so taking the mask off below changes this copy and not the
    // caller's page.
    auto* bytes = reinterpret_cast<unsigned char*>(revealed.data());
    const bool jet3 = version == 0;
    const int length = jet3 ? 20 : 40;
    unsigned char* password = bytes + 0x42;
    if (allZero(password, length))
        return false;
    if (jet3)
        return true;
    // Copied out because the address need not be aligned for a double.
    double created = 0;
    std::memcpy(&created, bytes + 0x72, sizeof created);
    // Converting a double that is not finite or does not fit to an integer is undefined, so such a
    // date counts as day 0, whose mask changes nothing. The bound of 2e9 lies just below the
    // largest qint32.
    const qint32 day = std::isfinite(created) && std::abs(created) < 2e9 ? static_cast<qint32>(created) : 0;
    std::array<unsigned char, 4> mask{};
    // The mask is the day number, low byte first: day 37000 is 0x9088 and gives 88 90 00 00,
    // repeated over the password's 40 bytes.
    for (int i = 0; i < 4; ++i)
        mask[size_t(i)] = static_cast<unsigned char>((quint32(day) >> (8 * i)) & 0xFF);
    for (int i = 0; i < length; ++i)
        password[i] ^= mask[size_t(i % 4)];
    // A blank password under a mask is stored as the mask itself, which is not zero; only after
    // the XOR does it show as blank.
    return !allZero(password, length);
}

Header readHeader(const QString& path)
{
    Header header;
    QFile file(path);
    // isFile() also turns away folders, and a missing file ends here as well.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        header.verdict = HeaderVerdict::Unreadable;
        return header;
    }
    const QByteArray page = file.read(4096);
    // The length is given with the signature because it starts with a zero byte, where a plain C
    // string would end. The size test comes first, as the version is read at 0x14.
    if (page.size() < 0x80 || !page.startsWith(QByteArray("\x00\x01\x00\x00", 4)) ||
        (page.mid(4, 15) != "Standard Jet DB" && page.mid(4, 15) != "Standard ACE DB"))
        return header;
    header.version = static_cast<unsigned char>(page.at(0x14));
    // The smallest file accepted below is thus 6144 bytes for Jet 3 and 12288 for later formats.
    // One byte more is refused too, since the size must be a whole number of pages.
    const qint64 pageSize = header.version == 0 ? 2048 : 4096;
    // A table needs the first page, the catalogue's definition and its data.
    if (file.size() < 3 * pageSize || file.size() % pageSize != 0 || page.size() < pageSize) {
        header.verdict = HeaderVerdict::Truncated;
        return header;
    }
    QByteArray revealed = page;
    revealSettings(revealed, header.version);
    // The password is looked at first, so a file that has both a password and an encryption key is
    // reported as protected by a password.
    header.verdict = hasPassword(revealed, header.version) ? HeaderVerdict::Password
                     : isEncrypted(revealed)               ? HeaderVerdict::Encrypted
                                                           : HeaderVerdict::Readable;
    return header;
}

QString formatName(int version)
{
    switch (version) {
    case 0:
        return QStringLiteral("Jet 3");
    case 1:
        return QStringLiteral("Jet 4");
    default:
        return QStringLiteral("ACE");
    }
}

// --- The reader's process --------------------------------------------------------------

class ReaderProcess
{
public:
    // Starts the reader with its output on a pipe and the other two streams on /dev/null. A
    // failure leaves m_pid at -1, which started() shows. The parent closes its own write end in
    // either case: while it stayed open, reading would never meet the end of the output.
    ReaderProcess(const QString& program, const QStringList& arguments)
    {
        int pipeEnds[2];
        // The reader does not inherit the two pipe ends themselves; the dup2 action gives it a
        // standard output without the close-on-exec flag.
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        m_output = pipeEnds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // argv points into these byte arrays, so they must live until posix_spawn() has returned.
        // No shell is involved: spaces and quotes in a path need no care.
        std::vector<QByteArray> texts{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            texts.push_back(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
    }
    ~ReaderProcess()
    {
        // Ends and reaps the reader on every way out, so neither a running process nor a zombie
        // stays behind.
        stop();
        if (m_output >= 0)
            ::close(m_output);
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // Data means at least one byte came, End that the output was closed, Silent that nothing came
    // within the limit, and Failed that poll() or read() reported an error.
    enum class Read { Data, End, Silent, Failed };
    // Appends what the reader wrote next to buffer, waiting at most the silence limit.
    Read readInto(QByteArray& buffer)
    {
        // Closing the write end also wakes poll(), and read() then returns 0, which becomes End. A
        // wait cut short by a signal starts again with the full limit.
        pollfd wait{m_output, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&wait, 1, silenceLimitMs());
        while (ready < 0 && errno == EINTR);
        if (ready == 0)
            return Read::Silent;
        if (ready < 0)
            return Read::Failed;
        const qsizetype before = buffer.size();
        // Growing may move the buffer, so frames cut from it earlier must be finished with. It is
        // cut back below to the bytes that came, or to its former size after an error.
        buffer.resize(before + chunk);
        ssize_t got = 0;
        do
            got = ::read(m_output, buffer.data() + before, chunk);
        while (got < 0 && errno == EINTR);
        buffer.resize(before + std::max<ssize_t>(got, 0));
        if (got < 0)
            return Read::Failed;
        return got == 0 ? Read::End : Read::Data;
    }

    // Waits for the reader's end: 0 when it finished by itself, otherwise the
    // signal that ended it, or -1.
    int finish()
    {
        // A second call returns the remembered result. The process number is dropped after the
        // first wait, because the system may give it to another process. An exit code of 3 gives
        // -1; on Linux an end by SIGSEGV gives 11.
        if (m_pid <= 0)
            return m_end;
        int status = 0;
        pid_t done = 0;
        do
            done = ::waitpid(m_pid, &status, 0);
        while (done < 0 && errno == EINTR);
        m_pid = -1;
        if (done < 0)
            m_end = -1;
        else if (WIFSIGNALED(status))
            m_end = WTERMSIG(status);
        else
            m_end = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
        return m_end;
    }

    void stop()
    {
        // SIGKILL cannot be ignored, so the wait that follows comes to an end. A reader that had
        // already ended keeps its own status.
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        finish();
    }

private:
    static constexpr qsizetype chunk = 1 << 16;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_end = -1;
};

// --- The frames ---------------------------------------------------------------------

struct Frame {
    char tag = 0;
    // A view into the cutter's buffer: it ends at compact() or when more bytes are read into that
    // buffer.
    QByteArrayView payload;
};

// Cuts complete frames out of what the reader wrote so far.
class FrameCutter
{
public:
    // The reader's bytes are appended here. runReader() also removes the magic from the front,
    // which it may do only before the first frame is cut, while the offset is still 0.
    QByteArray& buffer() { return m_buffer; }

    // The next whole frame, nullopt when more bytes are needed; a frame longer
    // than any the reader writes sets broken().
    std::optional<Frame> next()
    {
        const qsizetype left = m_buffer.size() - m_offset;
        // A frame is one tag byte, a length of four bytes and the payload. With a payload of 300
        // it takes 305 bytes; when only 200 have come nothing is consumed, and the same head is
        // read again next time.
        if (left < 5)
            return std::nullopt;
        const char* head = m_buffer.constData() + m_offset;
        const quint32 length = littleEndian32(head + 1);
        // Tested before the payload is waited for, or a damaged length would have the buffer grow
        // towards 4 GB.
        if (length > largestFrame) {
            m_broken = true;
            return std::nullopt;
        }
        if (left < 5 + qsizetype(length))
            return std::nullopt;
        m_offset += 5 + qsizetype(length);
        return Frame{head[0], QByteArrayView(head + 5, length)};
    }

    // Drops the frames already handed out (their views end here).
    void compact()
    {
        // Done once for each read and not for each frame, so the remaining bytes are moved only
        // once.
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    bool broken() const { return m_broken; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_broken = false;
};

// The values of one row, each a view into the frame or nullopt; false when the row does not hold them.
bool splitRow(QByteArrayView payload, qsizetype columns, std::vector<std::optional<QByteArrayView>>& values)
{
    values.clear();
    qsizetype at = 0;
    for (qsizetype c = 0; c < columns; ++c) {
        // Each value is a length of four bytes and then its bytes: a row with "ab" and a null
        // takes 4 + 2 + 4 = 10 bytes.
        if (payload.size() - at < 4)
            return false;
        const quint32 length = littleEndian32(payload.data() + at);
        at += 4;
        // The marker keeps null apart from an empty value, whose length is 0. It must be tested
        // before the length is compared with what is left.
        if (length == AccessFrames::nullLength) {
            values.emplace_back(std::nullopt);
            continue;
        }
        if (payload.size() - at < qsizetype(length))
            return false;
        values.emplace_back(payload.sliced(at, length));
        at += length;
    }
    // Bytes left over mean that the row does not match the columns, just as missing ones do.
    return at == payload.size();
}

// --- Text as the program shows it ----------------------------------------------------

// A value of another type than text, as the film list shows it: numbers with
// a decimal comma, dates as dd/mm/yyyy (the time only when there is one),
// Yes/No as "Oui"/"Non".
QByteArray shownText(unsigned char type, QByteArrayView value)
{
    using namespace AccessFrames;
    QByteArray text = value.toByteArray();
    switch (type) {
    case Boolean:
        return text == "0" ? QByteArray("Non") : QByteArray("Oui");
    case Money:
    case Float:
    case Double:
    case Numeric:
        // "12.50" becomes "12,50".
        return text.replace('.', ',');
    case DateTime:
        // "16/02/2002 00:00:00" becomes "16/02/2002", and "30/12/1899 20:45:00" becomes
        // "20:45:00", since Access gives a bare time that day. When both apply, the date stays:
        // once the time is cut, the second test no longer finds its space.
        if (text.endsWith(" 00:00:00"))
            text.chop(9);
        if (text.startsWith("30/12/1899 "))
            text.remove(0, 11);
        return text;
    default:
        return text;
    }
}

bool isStoredAsText(unsigned char type)
{
    // These two types pass unchanged: a full stop in a title must not become a comma.
    return type == AccessFrames::Text || type == AccessFrames::Memo;
}

// --- The new catalogue --------------------------------------------------------------

class NewCatalogue
{
public:
    explicit NewCatalogue(const QString& path)
    {
        // The file must exist already, as no flag here lets SQLite create it.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            return;
        registerPelirexFunctions(m_db);
        m_open = exec("PRAGMA synchronous = FULL") && exec("BEGIN") && exec("DELETE FROM \"Films\"") &&
                 exec("DELETE FROM sqlite_sequence");
    }
    ~NewCatalogue()
    {
        // The statement goes first, because sqlite3_close() refuses a connection that still has
        // one. Closing without a commit rolls everything back.
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    NewCatalogue(const NewCatalogue&) = delete;
    NewCatalogue& operator=(const NewCatalogue&) = delete;

    bool isOpen() const { return m_open; }
    // Gives the message of the connection's latest call, so read it before making another one.
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool prepareFilms(const QStringList& fields)
    {
        // Prepared once and used again for every film, with one parameter for each field in the
        // given order.
        const QByteArray sql = insertSql(Catalogue::Table::films(), fields).toUtf8();
        return sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_insert, nullptr) == SQLITE_OK;
    }

    // One film: value i goes to field i of prepareFilms.
    bool addFilm(const std::vector<std::optional<QByteArrayView>>& values, int numberIndex)
    {
        // SQLite numbers its parameters from 1. Each slot is bound for each film, so nothing of
        // the film before remains.
        for (size_t i = 0; i < values.size(); ++i) {
            const int slot = static_cast<int>(i) + 1;
            if (!values[i]) {
                sqlite3_bind_null(m_insert, slot);
            } else if (int(i) == numberIndex) {
                // A number that is not a whole one leaves the film to be numbered next.
                bool whole = false;
                // "12" is kept as the number 12; "12,5" is not whole and is bound as null.
                const qlonglong number =
                    QByteArray::fromRawData(values[i]->data(), values[i]->size()).toLongLong(&whole);
                if (whole)
                    sqlite3_bind_int64(m_insert, slot, number);
                else
                    sqlite3_bind_null(m_insert, slot);
            } else {
                // SQLITE_STATIC makes no copy: the frame and the converted texts must stay in
                // place until the step below is done.
                sqlite3_bind_text(m_insert, slot, values[i]->constData(), int(values[i]->size()),
                                  SQLITE_STATIC);
            }
        }
        // The reset makes the statement ready for the next film. After a failed step it is
        // skipped, and the conversion ends there.
        return sqlite3_step(m_insert) == SQLITE_DONE && sqlite3_reset(m_insert) == SQLITE_OK;
    }

    bool setSetting(const QString& field, const QByteArray& value)
    {
        // There is no WHERE, so every row of the table takes the value, and a table without rows
        // would still report success.
        const QByteArray sql =
            QStringLiteral("UPDATE %1 SET %2 = ?")
                .arg(Catalogue::quoted(Catalogue::Table::settings()), Catalogue::quoted(field))
                .toUtf8();
        sqlite3_stmt* update = nullptr;
        bool done = sqlite3_prepare_v2(m_db, sql.constData(), -1, &update, nullptr) == SQLITE_OK;
        if (done) {
            sqlite3_bind_text(update, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            done = sqlite3_step(update) == SQLITE_DONE;
        }
        sqlite3_finalize(update);
        return done;
    }

    bool commit() { return exec("COMMIT"); }

private:
    static QString insertSql(const QString& table, const QStringList& fields)
    {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << Catalogue::quoted(field);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(Catalogue::quoted(table), quoted.join(QLatin1Char(',')),
                 QStringList(fields.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    bool m_open = false;
};

// --- The conversion ------------------------------------------------------------------

QString folded(const QString& name)
{
    // The composed form makes "Données" equal whether its é is one character or an e with a
    // separate accent; case folding then evens out capitals.
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool sameName(const QString& a, const QString& b)
{
    return folded(a) == folded(b);
}

struct TableColumn {
    QString name;
    unsigned char type = 0;
};

// One pass over the reader's frames, writing films and settings as they come.
class Conversion
{
public:
    // For a file of 1 MiB the limits are 262160 rows and 288 MiB of output in all. They stop a
    // damaged file whose pages lead the reader round in circles.
    Conversion(NewCatalogue& catalogue, qint64 fileSize, Summary& summary)
        : m_catalogue(catalogue), m_summary(summary),
          // A row takes at least a few bytes of its page; more rows than that is a loop.
          m_rowLimit(fileSize / 4 + 16), m_byteLimit(fileSize * 32 + (256 << 20))
    {
    }

    // False (with the reason) as soon as the frames cannot be what a reader writes.
    bool take(const Frame& frame);
    bool ended() const { return m_ended; }
    bool tooMuch(qint64 total) const { return total > m_byteLimit; }
    QString reason() const { return m_reason; }
    bool finish();

private:
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString& reason)
    {
        m_reason = reason;
        return false;
    }
    bool corrupt()
    {
        return fail(QStringLiteral("il est endommagé : sa lecture ne donne pas une table cohérente."));
    }
    bool startTable(QByteArrayView name);
    bool takeColumn(QByteArrayView payload);
    bool takeRow(QByteArrayView payload);
    bool startFilms();
    bool addFilm(const std::vector<std::optional<QByteArrayView>>& values);
    bool takeSettings(const std::vector<std::optional<QByteArrayView>>& values);

    enum class Table { None, Films, Settings };

    NewCatalogue& m_catalogue;
    Summary& m_summary;
    const qint64 m_rowLimit;
    const qint64 m_byteLimit;
    QString m_reason;
    bool m_sawVersion = false;
    bool m_ended = false;
    // Set once the columns of Films have been placed; a second Films table is then refused.
    bool m_filmsRead = false;
    Table m_table = Table::None;
    std::vector<TableColumn> m_columns;
    std::vector<int> m_filmSlot; // for each column of Films, its place among m_filmFields, or -1
    QStringList m_filmFields;
    // Place of the film's number among m_filmFields, or -1 when the file has no such column; then
    // no value is bound as an integer.
    int m_numberIndex = -1;
    qint64 m_rows = 0;
    // Kept between rows so that its memory is used again.
    std::vector<std::optional<QByteArrayView>> m_values;
    // The film being added: views into the frame, or into m_shown for a value of another type.
    std::vector<std::optional<QByteArrayView>> m_film;
    // Owns the converted texts that m_film points to, so it must not be resized while a film is
    // being added.
    std::vector<QByteArray> m_shown;
};

bool Conversion::take(const Frame& frame)
{
    using namespace AccessFrames;
    // Nothing may follow the End frame.
    if (m_ended)
        return corrupt();
    switch (frame.tag) {
    case Version:
        m_sawVersion = true;
        return true;
    case UserTable: {
        const QString name = QString::fromUtf8(frame.payload);
        // Only tables that are not converted are noted. The cap of 1000 keeps a damaged table list
        // from filling the memory.
        if (!sameName(name, Catalogue::Table::films()) && !sameName(name, Catalogue::Table::settings()) &&
            m_summary.otherTables.size() < 1000)
            m_summary.otherTables << name;
        return true;
    }
    case TableStart:
        return startTable(frame.payload);
    case Column:
        return takeColumn(frame.payload);
    case Row:
        return takeRow(frame.payload);
    case TableEnd:
        if (m_table == Table::None)
            return corrupt();
        // A Films table without rows has not been through startFilms() yet. Calling it here still
        // checks the title column, and the new list is then simply empty.
        if (m_table == Table::Films && !startFilms())
            return false;
        m_table = Table::None;
        return true;
    case Failure:
        return fail(frame.payload == "ouverture"
                        ? QStringLiteral("ce n'est pas une base de données Access lisible.")
                        : QStringLiteral("il est endommagé : son catalogue de tables ne peut pas être lu "
                                         "(fichier abîmé, ou chiffré)."));
    case End:
        m_ended = true;
        return m_table == Table::None || corrupt();
    default:
        return corrupt();
    }
}

bool Conversion::startTable(QByteArrayView payload)
{
    // Tables cannot be nested, and the version frame must come before the first one.
    if (m_table != Table::None || !m_sawVersion)
        return corrupt();
    const QString name = QString::fromUtf8(payload);
    // Any name other than Films is first taken as the settings, then refused below if it is not
    // that table either.
    m_table = sameName(name, Catalogue::Table::films()) ? Table::Films : Table::Settings;
    if ((m_table == Table::Films && m_filmsRead) ||
        (m_table == Table::Settings &&
         (!sameName(name, Catalogue::Table::settings()) || m_summary.settingsFound)))
        return corrupt();
    m_columns.clear();
    m_rows = 0;
    return true;
}

bool Conversion::takeColumn(QByteArrayView payload)
{
    // Columns must all come before the first row, because their number decides how a row is split.
    // An empty payload is refused since its first byte holds the type.
    if (m_table == Table::None || m_rows > 0 || payload.isEmpty() || m_columns.size() >= 255)
        return corrupt();
    m_columns.push_back({QString::fromUtf8(payload.sliced(1)), static_cast<unsigned char>(payload.at(0))});
    return true;
}

// The columns of Films known: their places; fails without a title.
bool Conversion::startFilms()
{
    // Called at the first row and again at the table's end; the second call does nothing.
    if (m_filmsRead)
        return true;
    m_filmsRead = true;
    // -1 marks a column the catalogue does not know, whose values are left out. With the title, an
    // unknown column and the number in that order, the slots are 0, -1 and 1, and m_numberIndex
    // becomes 1.
    m_filmSlot.assign(m_columns.size(), -1);
    const QStringList fields = Catalogue::Film::all();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        for (const QString& field : fields) {
            // When two columns have names that compare equal, the first keeps the field and the
            // second is left out.
            if (sameName(m_columns[c].name, field) && !m_filmFields.contains(field)) {
                m_filmSlot[c] = int(m_filmFields.size());
                if (field == Catalogue::Film::number())
                    m_numberIndex = int(m_filmFields.size());
                m_filmFields << field;
            }
        }
    }
    if (!m_filmFields.contains(Catalogue::Film::title()))
        return fail(QStringLiteral("sa table « Films » n'a pas de colonne « Titre »."));
    if (!m_catalogue.prepareFilms(m_filmFields))
        return fail(
            QStringLiteral("la nouvelle liste n'a pas pu être écrite (%1).").arg(m_catalogue.error()));
    return true;
}

bool Conversion::takeRow(QByteArrayView payload)
{
    // The row is counted before it is used, so m_rows is 1 throughout the first one; the tests
    // below rely on that.
    if (m_table == Table::None || ++m_rows > m_rowLimit)
        return corrupt();
    if (!splitRow(payload, qsizetype(m_columns.size()), m_values))
        return corrupt();
    if (m_table == Table::Films)
        return (m_rows > 1 || startFilms()) && addFilm(m_values);
    // Only the first settings row counts; later ones are checked for their shape and ignored. A
    // table without rows leaves settingsFound false, so the summary speaks of defaults.
    return m_rows > 1 || takeSettings(m_values);
}

bool Conversion::addFilm(const std::vector<std::optional<QByteArrayView>>& values)
{
    // Everything starts as null, so a field without a value in this row does not keep the one of
    // the film before.
    m_film.assign(size_t(m_filmFields.size()), std::nullopt);
    m_shown.resize(size_t(m_filmFields.size()));
    for (size_t c = 0; c < values.size(); ++c) {
        const auto slot = size_t(m_filmSlot[c]);
        if (m_filmSlot[c] < 0 || !values[c])
            continue;
        if (isStoredAsText(m_columns[c].type)) {
            m_film[slot] = values[c];
        } else {
            m_shown[slot] = shownText(m_columns[c].type, *values[c]);
            // The view is taken after the text was stored, as the assignment may replace the
            // memory behind it.
            m_film[slot] = QByteArrayView(m_shown[slot]);
        }
    }
    if (m_catalogue.addFilm(m_film, m_numberIndex)) {
        ++m_summary.films;
        return true;
    }
    // The number in the message is the film's place in the order of reading, not the number stored
    // in the file.
    return fail(QStringLiteral("le film n° %1 n'a pas pu être repris (numéro en double ou illisible : %2).")
                    .arg(m_summary.films + 1)
                    .arg(m_catalogue.error()));
}

// The extra column whose visibility or width the field holds, when the list
// could not read value as one (it would not start); 0 otherwise.
int unreadableColumn(const QString& field, const QByteArray& value)
{
    // Extra columns count from 1, which leaves 0 free to mean that nothing is wrong.
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        if (field == Catalogue::Setting::visible(i))
            return SettingsRow::shownInGrid(QString::fromUtf8(value)) ? 0 : i;
        if (field == Catalogue::Setting::taille(i))
            return SettingsRow::gridWidth(QString::fromUtf8(value)) ? 0 : i;
    }
    return 0;
}

// The first row of Données over the defaults: a field it lacks, or that the
// list could not read, keeps its default.
bool Conversion::takeSettings(const std::vector<std::optional<QByteArrayView>>& values)
{
    m_summary.settingsFound = true;
    const QStringList fields = Catalogue::Setting::all();
    for (size_t c = 0; c < values.size(); ++c) {
        // Binary data has no text form that a setting could take.
        if (!values[c] || m_columns[c].type == AccessFrames::Ole || m_columns[c].type == AccessFrames::Binary)
            continue;
        for (const QString& field : fields) {
            if (!sameName(m_columns[c].name, field))
                continue;
            const QByteArray value = values[c]->toByteArray();
            // Skipping the update is what keeps the default. A column is noted once, even when
            // both its width and its visibility are unreadable.
            if (const int column = unreadableColumn(field, value)) {
                if (!m_summary.repairedColumns.contains(column))
                    m_summary.repairedColumns << column;
                continue;
            }
            if (!m_catalogue.setSetting(field, value))
                return fail(
                    QStringLiteral("les réglages n'ont pas pu être écrits (%1).").arg(m_catalogue.error()));
        }
    }
    // They were noted in the order of the file's columns; the summary lists them in ascending
    // order.
    std::sort(m_summary.repairedColumns.begin(), m_summary.repairedColumns.end());
    return true;
}

bool Conversion::finish()
{
    // The commit comes last: each earlier return leaves the transaction open, and closing the
    // connection discards it.
    if (!m_ended)
        return corrupt();
    if (!m_filmsRead)
        return fail(QStringLiteral("il ne contient pas de table « Films »."));
    if (!m_catalogue.commit())
        return fail(
            QStringLiteral("la nouvelle liste n'a pas pu être écrite (%1).").arg(m_catalogue.error()));
    return true;
}

QString readerStopped(int signal)
{
    if (signal > 0)
        return QStringLiteral("le lecteur de fichiers Access s'est arrêté en le lisant (signal %1) : le "
                              "fichier est sans doute endommagé.")
            .arg(signal);
    return QStringLiteral("le lecteur de fichiers Access s'est arrêté en le lisant : le fichier est sans "
                          "doute endommagé.");
}

// Runs the reader and feeds its frames to the conversion; the reason when it fails.
std::optional<QString> runReader(const QString& accessPath, Conversion& conversion)
{
    const QString program = readerPath();
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("le lecteur de fichiers Access « %1 » est introuvable : réinstallez Pelirex.")
            .arg(QDir::toNativeSeparators(program));
    // An absolute path starts with a slash, so a file name that begins with a dash cannot be taken
    // for an option.
    ReaderProcess reader(program, {QFileInfo(accessPath).absoluteFilePath(), Catalogue::Table::films(),
                                   Catalogue::Table::settings()});
    if (!reader.started())
        return QStringLiteral("le lecteur de fichiers Access n'a pas pu être lancé.");
    FrameCutter cutter;
    qint64 total = 0;
    const QByteArray magic(AccessFrames::magic);
    bool magicSeen = false;
    for (;;) {
        const qsizetype before = cutter.buffer().size();
        const auto read = reader.readInto(cutter.buffer());
        // Counts all output since the start; the buffer's own size would not do, as compact()
        // shrinks it.
        total += cutter.buffer().size() - before;
        if (read == ReaderProcess::Read::Silent) {
            reader.stop();
            return QStringLiteral("sa lecture n'avançait plus (rien en %1 secondes) : le fichier est sans "
                                  "doute endommagé.")
                .arg(silenceLimitMs() / 1000.0, 0, 'g', 3);
        }
        if (read == ReaderProcess::Read::Failed || conversion.tooMuch(total))
            break;
        if (!magicSeen) {
            // The first read may bring only part of the magic, so more is awaited while data can
            // still come. At the end of the output, a buffer that is too short fails the next
            // test.
            if (cutter.buffer().size() < magic.size() && read == ReaderProcess::Read::Data)
                continue;
            if (!cutter.buffer().startsWith(magic))
                break;
            cutter.buffer().remove(0, magic.size());
            magicSeen = true;
        }
        while (const auto frame = cutter.next()) {
            if (!conversion.take(*frame)) {
                reader.stop();
                return conversion.reason();
            }
        }
        cutter.compact();
        // Reading goes on after the End frame until the pipe closes, so a frame behind it is still
        // found and refused.
        if (cutter.broken() || read == ReaderProcess::Read::End)
            break;
    }
    // The reader may be blocked writing to a full pipe that is no longer read; waiting for it
    // without stopping it first could last for ever.
    if (!conversion.ended())
        reader.stop();
    const int end = reader.finish();
    // The End frame alone decides on success; how the reader ended only shapes the message.
    if (!conversion.ended())
        return readerStopped(end);
    return std::nullopt;
}

QString failed(const QString& accessPath, const QString& reason)
{
    return QStringLiteral("Le fichier Access « %1 » n'a pas pu être converti : %2\r\nIl n'a pas été modifié.")
        .arg(QDir::toNativeSeparators(accessPath), reason);
}

QString headerProblem(HeaderVerdict verdict)
{
    switch (verdict) {
    case HeaderVerdict::Unreadable:
        return QStringLiteral("il est introuvable, ou il ne peut pas être lu (droits d'accès ?).");
    case HeaderVerdict::NotAccess:
        return QStringLiteral("ce n'est pas une base de données Access.");
    case HeaderVerdict::Truncated:
        return QStringLiteral(
            "il est incomplet (tronqué) : sa taille ne fait pas un nombre entier de pages.");
    case HeaderVerdict::Password:
        return QStringLiteral("il est protégé par un mot de passe. Ouvrez-le dans Access, retirez le mot de "
                              "passe de la base, puis recommencez.");
    case HeaderVerdict::Encrypted:
        return QStringLiteral(
            "il est chiffré (codé). Ouvrez-le dans Access, décodez la base (Outils, Sécurité, "
            "Coder/décoder une base de données), puis recommencez.");
    case HeaderVerdict::Readable:
        break;
    }
    return {};
}

} // namespace

bool isAccessFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Four signature bytes and fifteen of format name. A match says only that it is an Access
    // file: a protected or truncated one matches as well.
    const QByteArray head = file.read(19);
    return head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) &&
           (head.mid(4) == "Standard Jet DB" || head.mid(4) == "Standard ACE DB");
}

bool convert(const QString& accessPath, const QString& target, Summary* summary, QString* error)
{
    Summary local;
    Summary& result = summary ? *summary : local;
    // Cleared first, so a summary used a second time carries nothing over. After a failure it may
    // be partly filled.
    result = {};
    result.source = accessPath;
    const Header header = readHeader(accessPath);
    // Checked before the target is created, so a refused file leaves nothing behind.
    if (header.verdict != HeaderVerdict::Readable) {
        setError(error, failed(accessPath, headerProblem(header.verdict)));
        return false;
    }
    result.format = formatName(header.version);
    QString reason;
    if (!createCatalogue(target, starterCatalogueSql(), &reason)) {
        setError(error,
                 failed(accessPath, QStringLiteral("la nouvelle liste « %1 » n'a pas pu être créée (%2).")
                                        .arg(QDir::toNativeSeparators(target), reason)));
        return false;
    }
    std::optional<QString> problem;
    {
        // The enclosing block closes the database before the files are removed below. The
        // catalogue is declared before the conversion, which keeps a reference to it.
        NewCatalogue catalogue(target);
        Conversion conversion(catalogue, QFileInfo(accessPath).size(), result);
        if (!catalogue.isOpen())
            problem = QStringLiteral("la nouvelle liste n'a pas pu être écrite (%1).").arg(catalogue.error());
        if (!problem)
            problem = runReader(accessPath, conversion);
        if (!problem && !conversion.finish())
            problem = conversion.reason();
    }
    if (problem) {
        QFile::remove(target);
        // A rollback journal left behind could be applied by SQLite to a later file of the same
        // name.
        QFile::remove(target + QStringLiteral("-journal"));
        setError(error, failed(accessPath, *problem));
        return false;
    }
    return true;
}

QString summaryText(const Summary& summary)
{
    // Fixed to French whatever the system's language is, so that the grouping of digits suits the
    // French text.
    const QLocale french(QLocale::French, QLocale::France);
    QString text =
        QStringLiteral("%1 repris du fichier Access « %2 » (%3)")
            .arg(summary.films == 1 ? QStringLiteral("1 film")
                                    : QStringLiteral("%1 films").arg(french.toString(summary.films)),
                 QDir::toNativeSeparators(summary.source), summary.format);
    text +=
        summary.settingsFound
            ? QStringLiteral(", avec les réglages de la liste (colonnes supplémentaires, tri, panneau de "
                             "détail, chemin de sauvegarde).")
            : QStringLiteral(". Le fichier n'avait pas de réglages (table « Données ») : les réglages par "
                             "défaut ont été pris.");
    if (!summary.repairedColumns.isEmpty()) {
        QStringList columns;
        for (int column : summary.repairedColumns)
            columns << QString::number(column);
        text += QStringLiteral("\r\nLargeur ou affichage illisible, remplacé par celui par défaut : %1 %2.")
                    .arg(columns.size() == 1 ? QStringLiteral("colonne") : QStringLiteral("colonnes"),
                         columns.join(QStringLiteral(", ")));
    }
    if (!summary.otherTables.isEmpty()) {
        QStringList names;
        for (const QString& name : summary.otherTables)
            names << QStringLiteral("« %1 »").arg(name);
        text += (summary.otherTables.size() == 1 ? QStringLiteral("\r\nTable laissée de côté : ")
                                                 : QStringLiteral("\r\nTables laissées de côté : ")) +
                names.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    return text;
}

QString readerPath()
{
    if (!readerForTests().isEmpty())
        return readerForTests();
    const QString name = QStringLiteral("pelirex-lecteur-access");
    // The link is resolved to the real program file, so a start through a symbolic link still
    // searches the right folder.
    const QDir programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString beside = programFolder.filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Installed: relative to the program, or where the package put it for a copy of the program carried
    // elsewhere.
    const QString installed =
        QDir::cleanPath(programFolder.filePath(QStringLiteral(PELIREX_INSTALLED_READER)));
    if (QFileInfo(installed).isExecutable())
        return installed;
    // The last choice is returned without a test; runReader() reports it when it cannot be
    // executed.
    return QStringLiteral(PELIREX_INSTALLED_READER_PATH);
}

void setReaderForTests(const QString& program)
{
    readerForTests() = program;
}

void setSilenceLimitForTests(int milliseconds)
{
    // Zero or a negative number brings back the default, as poll() would take a negative limit for
    // an endless wait.
    silenceLimitMs() = milliseconds > 0 ? milliseconds : defaultSilenceLimitMs;
}

} // namespace AccessConversion
