// Reads an Access (Jet) file with mdbtools and writes what the program needs
// of it on standard output, in the frames of AccessFrames.h:
//
//   pelirex-lecteur-access FICHIER [TABLE...]
//
// names every user table, then writes each TABLE asked for (names compared
// without regard to case) column by column and row by row. mdbtools reads the
// file's bytes as they come, so the program runs this in a process of its own,
// with a time limit, and judges every frame it reads back.
#include "store/access/AccessFrames.h"

// mdbtools.h includes glib inside its extern "C": glib's C++ parts must come first.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool underAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool underAddressSanitizer = false;
#endif

// The longest text kept of one value (a Memo holds up to this many bytes of UTF-8).
constexpr size_t bindSize = 1 << 20;

void putLength(std::string& out, unsigned length)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

void frame(char tag, const std::string& payload)
{
    std::string head(1, tag);
    putLength(head, static_cast<unsigned>(payload.size()));
    std::fwrite(head.data(), 1, head.size(), stdout);
    std::fwrite(payload.data(), 1, payload.size(), stdout);
}

// Ends at once: neither mdbtools' nor glib's memory is worth freeing here.
[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    _exit(code);
}

[[noreturn]] void fail(const char* stage)
{
    frame(AccessFrames::Failure, stage);
    finish(0);
}

bool sameName(const char* a, const char* b)
{
    gchar* foldedA = g_utf8_casefold(a, -1);
    gchar* foldedB = g_utf8_casefold(b, -1);
    gchar* normalA = g_utf8_normalize(foldedA, -1, G_NORMALIZE_NFC);
    gchar* normalB = g_utf8_normalize(foldedB, -1, G_NORMALIZE_NFC);
    const bool same = normalA && normalB && std::strcmp(normalA, normalB) == 0;
    g_free(foldedA);
    g_free(foldedB);
    g_free(normalA);
    g_free(normalB);
    return same;
}

bool isBound(const MdbColumn* column)
{
    return column->col_type != MDB_OLE && column->col_type != MDB_BINARY;
}

void writeTable(MdbCatalogEntry* entry)
{
    MdbTableDef* table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table))
        fail("table");
    frame(AccessFrames::TableStart, entry->object_name);
    const unsigned count = table->num_cols;
    std::vector<std::unique_ptr<char[]>> values(count);
    std::vector<int> lengths(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        frame(AccessFrames::Column, std::string(1, static_cast<char>(column->col_type)) + column->name);
        if (!isBound(column))
            continue;
        values[i] = std::make_unique<char[]>(bindSize);
        if (mdb_bind_column(table, static_cast<int>(i) + 1, values[i].get(), &lengths[i]) == -1)
            fail("table");
    }
    mdb_rewind_table(table);
    std::string row;
    while (mdb_fetch_row(table)) {
        row.clear();
        for (unsigned i = 0; i < count; ++i) {
            const int length = values[i] ? lengths[i] : 0;
            putLength(row, length > 0 ? static_cast<unsigned>(length) : AccessFrames::nullLength);
            if (length > 0)
                row.append(values[i].get(), static_cast<size_t>(length));
            lengths[i] = 0;
        }
        frame(AccessFrames::Row, row);
    }
    frame(AccessFrames::TableEnd, {});
}

// The reader never outlives the program that asked, nor runs away with the machine.
void limitSelf()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit cpu{600, 600};
    setrlimit(RLIMIT_CPU, &cpu);
    // AddressSanitizer reserves terabytes of address space for itself.
    if (!underAddressSanitizer) {
        const rlimit memory{2ul << 30, 2ul << 30};
        setrlimit(RLIMIT_AS, &memory);
    }
}

} // namespace

int main(int argc, char** argv)
{
    limitSelf();
    if (argc < 2) {
        std::fputs("usage: pelirex-lecteur-access FICHIER [TABLE...]\n", stderr);
        return 2;
    }
    // Text comes out as UTF-8; a Jet 3 file's text is read in its own code page.
    setenv("MDBICONV", "UTF-8", 1);
    unsetenv("MDBOPTS"); // its debugging options would write on the frames' output
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::fwrite(AccessFrames::magic, 1, sizeof AccessFrames::magic - 1, stdout);

    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb)
        fail("ouverture");
    mdb_set_bind_size(mdb, bindSize);
    mdb_set_date_fmt(mdb, "%d/%m/%Y %H:%M:%S");
    mdb_set_shortdate_fmt(mdb, "%d/%m/%Y %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb);
    frame(AccessFrames::Version, std::to_string(mdb->f->jet_version));
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        fail("catalogue");

    std::vector<MdbCatalogEntry*> wanted;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        frame(AccessFrames::UserTable, entry->object_name);
        for (int a = 2; a < argc; ++a) {
            if (sameName(entry->object_name, argv[a]))
                wanted.push_back(entry);
        }
    }
    for (MdbCatalogEntry* entry : wanted)
        writeTable(entry);
    frame(AccessFrames::End, {});
    finish(0);
}
