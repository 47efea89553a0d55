// Makes one of the test fixtures as an Access file, for the shell tests (the
// install test, the crash test, the benchmark), and can check it with mdbtools.
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"

#include <QCoreApplication>
#include <QTextStream>

namespace
{

// Returns 2, the exit code for a wrong command line; main returns 1 when writing or checking the
// file fails.
int usage()
{
    QTextStream(stderr) << "usage : pelirex-mkaccess [--verifier] NOM FICHIER.mdb\n"
                           "        pelirex-mkaccess --liste\n";
    return 2;
}

int list()
{
    QTextStream out(stdout);
    for (const Jet::Fixture& fixture : Jet::fixtures())
        out << fixture.name << '\t' << fixture.description << '\n';
    const Jet::Fixture benchmark = Jet::benchmarkFixture();
    out << benchmark.name << '\t' << benchmark.description << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    // Matches only when --liste is the sole argument. Followed by one more, it is looked up as a
    // fixture name.
    if (arguments == QStringList{QStringLiteral("--liste")})
        return list();
    // Recognised in first place only; exactly a name and a path must be left once it is removed.
    const bool check = !arguments.isEmpty() && arguments.first() == QStringLiteral("--verifier");
    if (check)
        arguments.removeFirst();
    if (arguments.size() != 2)
        return usage();
    const std::optional<Jet::Fixture> fixture = Jet::fixture(arguments.at(0));
    if (!fixture) {
        QTextStream(stderr) << "pelirex-mkaccess : pas de fichier d'essai « " << arguments.at(0)
                            << " » (voir --liste)\n";
        return 2;
    }
    QString error;
    if (!Jet::writeFixture(*fixture, arguments.at(1), &error)) {
        QTextStream(stderr) << "pelirex-mkaccess : " << error << '\n';
        return 1;
    }
    // mdbtools is expected to fail on these two kinds of damage, so the check is skipped for them
    // and the program returns 0 even with --verifier. A password or an encoded file is still
    // checked.
    const bool readable =
        fixture->damage != Jet::Damage::Truncated && fixture->damage != Jet::Damage::GarbagePage;
    // The fixture's own tables serve as the expected content. When the check fails, the file just
    // written stays on disk.
    if (check && readable &&
        !Jet::checkWithMdbtools(arguments.at(1), fixture->options.version, fixture->tables, &error)) {
        QTextStream(stderr) << "pelirex-mkaccess : mdbtools ne relit pas le fichier : " << error << '\n';
        return 1;
    }
    return 0;
}
