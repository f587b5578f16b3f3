// The install script as wine's cmd.exe reads it, against a stand-in installer (MinGW) that logs
// the switches it got and exits with a chosen code, from a folder whose name carries spaces,
// parentheses, "&" and "!". Skipped, saying so, where wine or the cross compiler is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include "service/atualizador.h"

namespace korva {
namespace {

QString windows(const QString& caminho) {
  return QStringLiteral("Z:") + QDir::toNativeSeparators(caminho).replace(u'/', u'\\');
}

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RoteiroWine, InstaladorRecebeAsChavesDevolveOCodigoEOProgramaVolta) {
  const QString substituto = QStringLiteral(KORVA_SUBSTITUTO);
  const QString wine = QStringLiteral(KORVA_WINE);
  if (substituto.isEmpty() || !QFileInfo::exists(substituto))
    GTEST_SKIP() << "x86_64-w64-mingw32-g++-posix ausente: roteiro sob wine não verificado";
  if (!QFileInfo(wine).isExecutable())
    GTEST_SKIP() << "wine ausente: roteiro sob wine não verificado";
  QTemporaryDir raiz;
  ASSERT_TRUE(raiz.isValid());
  // A new wine prefix takes some 700 MB.
  if (QStorageInfo(raiz.path()).bytesAvailable() < 1200LL * 1024 * 1024)
    GTEST_SKIP() << "menos de 1,2 GB livres para o prefixo do wine: roteiro não verificado";

  const QString app = raiz.filePath(QStringLiteral("KDX & Cia (teste)!"));
  const QString atualizacoes = app + QStringLiteral("/atualizacoes");
  ASSERT_TRUE(QDir().mkpath(atualizacoes));
  const QString instalador = atualizacoes + QStringLiteral("/KDX_Korva_Setup_1.3.0.exe");
  const QString programa = app + QStringLiteral("/kdx-korva.exe");
  ASSERT_TRUE(QFile::copy(substituto, instalador));
  ASSERT_TRUE(QFile::copy(substituto, programa));
  const QString log = atualizacoes + QStringLiteral("/instalacao_1.3.0.log");
  const QString reinicio = raiz.filePath(QStringLiteral("reinicio.txt"));
  const QString roteiro = atualizacoes + QStringLiteral("/aplicar_1.3.0.cmd");
  {
    const std::string texto =
        atualizador::roteiro_instalacao(windows(instalador), windows(programa), windows(log), 4242);
    QFile f(roteiro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.data(), static_cast<qint64>(texto.size()));
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("WINEPREFIX"), raiz.filePath(QStringLiteral("prefixo")));
  env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
  env.insert(QStringLiteral("KORVA_REINICIO"), windows(reinicio));
  for (const int codigo : {0, 3}) {
    SCOPED_TRACE(codigo);
    QFile::remove(log);
    QFile::remove(reinicio);
    env.insert(QStringLiteral("KORVA_CODIGO_INSTALADOR"), QString::number(codigo));
    QProcess p;
    p.setProcessEnvironment(env);
    // Run from its own folder by its plain name: what is tested is how cmd reads the script, not
    // how it quotes a command line (the launch itself is tested with the platform calls).
    p.setWorkingDirectory(atualizacoes);
    p.start(wine, {QStringLiteral("cmd"), QStringLiteral("/d"), QStringLiteral("/c"),
                   QFileInfo(roteiro).fileName()});
    ASSERT_TRUE(p.waitForFinished(180000)) << "o roteiro não terminou";
    EXPECT_EQ(p.exitCode(), codigo) << p.readAllStandardError().toStdString();

    const QList<QByteArray> linhas = ler(log).split('\n');
    ASSERT_GE(linhas.size(), 7) << ler(log).toStdString();
    const QList<QByteArray> chaves = linhas.mid(1, 6);
    EXPECT_EQ(chaves, (QList<QByteArray>{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                         "/CLOSEAPPLICATIONS", "/SKIPCP210X=1",
                                         "/LOG=" + windows(log).toUtf8()}));
    EXPECT_TRUE(linhas[0].startsWith(("\"" + windows(instalador) + "\"").toUtf8()))
        << linhas[0].toStdString();
    // The program is started again on its own (start does not wait for it).
    QByteArray voltou;
    for (int i = 0; i < 200 && voltou.isEmpty(); ++i) {
      voltou = ler(reinicio);
      if (voltou.isEmpty()) QThread::msleep(100);
    }
    EXPECT_TRUE(voltou.startsWith("reiniciado ")) << voltou.toStdString();
    EXPECT_TRUE(voltou.contains("kdx-korva.exe")) << voltou.toStdString();
  }
  QProcess servidor;
  servidor.setProcessEnvironment(env);
  servidor.start(QFileInfo(wine).absolutePath() + QStringLiteral("/wineserver"),
                 {QStringLiteral("-k")});
  servidor.waitForFinished(30000);
}

}  // namespace
}  // namespace korva
