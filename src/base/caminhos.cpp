/*
 * Settles where the read-only resources and the changing data live, and fills a data folder from
 * another one. On first use pastas() gathers the platform, environment and working-folder facts,
 * lets escolher_pasta_dados pick the data folder, and keeps both results for the rest of the
 * process; the path getters only append to them. migrar_dados_legados feeds that data folder to
 * copiar_dados_ausentes, which lists what is missing before it copies anything.
 */
#include "base/caminhos.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "base/sistema.h"

namespace korva::caminhos {

namespace {

// Going through UTF-16 keeps accented folder names whole whatever the system code page; the
// generic form gives forward slashes on Windows too.
QString de_caminho(const std::filesystem::path& p) {
  return QString::fromStdU16String(p.generic_u16string());
}

struct Pastas {
  QString recursos;
  QString dados;
};

// The static is built once, even with several threads calling, so changing the environment
// variable or the working folder after the first call moves nothing.
const Pastas& pastas() {
  static const Pastas p = [] {
    Pastas r;
    // An installed build keeps its resources next to the executable; a development run uses the
    // source tree.
    r.recursos = plataforma::build_instalado() ? de_caminho(plataforma::pasta_executavel())
                                               : QStringLiteral(KORVA_SOURCE_DIR);
    EntradaPastaDados e;
    e.env_data_dir = qEnvironmentVariable("KDX_KORVA_DATA_DIR");
    e.build_instalado = plataforma::build_instalado();
    if (auto raiz = plataforma::raiz_dados_maquina()) e.raiz_maquina = de_caminho(*raiz);
    e.diretorio_recursos = r.recursos;
    e.pasta_trabalho = QDir::currentPath();
    e.pasta_usuario = QDir::homePath();
    r.dados = escolher_pasta_dados(e);
    return r;
  }();
  return p;
}

// SQLite keeps these beside a database. They belong to that database only: one laid next to a
// newer database would be replayed into it and corrupt it. Returns the database's name, or "".
QString base_do_arquivo_lateral(const QString& caminho) {
  for (const char* sufixo : {"-journal", "-wal", "-shm"})
    if (caminho.endsWith(QLatin1String(sufixo)))
      return caminho.left(caminho.size() - int(qstrlen(sufixo)));
  return {};
}

}  // namespace

// The variable wins over everything, then the machine root of an installed build; an installed
// build without such a root falls back to the resources folder. A variable holding only spaces
// counts as unset.
QString escolher_pasta_dados(const EntradaPastaDados& e) {
  const QString env = e.env_data_dir.trimmed();
  if (!env.isEmpty()) {
    QString p = e.env_data_dir;
    // Only a tilde standing for the whole first part is expanded: "~/korva" with home "/home/u"
    // gives "/home/u/korva", while "~x/korva" stays a relative path.
    if (p == "~" || p.startsWith("~/") || p.startsWith("~\\")) p = e.pasta_usuario + p.mid(1);
    return QDir::cleanPath(QDir(e.pasta_trabalho).absoluteFilePath(p));
  }
  if (e.build_instalado && e.raiz_maquina)
    return QDir::cleanPath(*e.raiz_maquina + "/KDX Korva/dados");
  return QDir::cleanPath(e.diretorio_recursos + "/dados");
}

QString DIRETORIO_RECURSOS() { return pastas().recursos; }
QString PASTA_ASSETS() { return DIRETORIO_RECURSOS() + "/assets"; }
QString PASTA_IMAGENS_PRENSAS() { return PASTA_ASSETS() + "/prensas"; }
QString PASTA_DADOS() { return pastas().dados; }
QString PASTA_ASSETS_USUARIO() { return PASTA_DADOS() + "/assets"; }
QString CAMINHO_BANCO() { return PASTA_DADOS() + "/kdx_ensaios.db"; }

bool garantir_estrutura_dados() { return QDir().mkpath(PASTA_DADOS()); }

int copiar_dados_ausentes(const QString& origem, const QString& destino) {
  const QFileInfo fo(origem);
  if (!fo.isDir()) return 0;
  const QString raiz_o = fo.canonicalFilePath();
  const QString raiz_d = QFileInfo(destino).canonicalFilePath();
  // An empty canonical path means the folder does not exist: that is fine for the destination,
  // created later by mkpath. Equal paths mean one folder reached by two routes, with nothing to
  // copy.
  if (raiz_o.isEmpty() || raiz_o == raiz_d) return 0;

  QStringList relativos;
  QDirIterator it(raiz_o, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) relativos << QDir(raiz_o).relativeFilePath(it.next());
  // Decided before anything is copied: a side file travels only with its own database.
  QStringList a_copiar;
  for (const QString& rel : relativos) {
    if (QFileInfo::exists(QDir(destino).filePath(rel))) continue;
    const QString base = base_do_arquivo_lateral(rel);
    // With "a.db-wal" in the source, it is copied only if "a.db" is there as well and the
    // destination has no "a.db" yet.
    if (!base.isEmpty() &&
        (!relativos.contains(base) || QFileInfo::exists(QDir(destino).filePath(base))))
      continue;
    a_copiar << rel;
  }

  int copiados = 0;
  for (const QString& rel : a_copiar) {
    const QString arquivo = QDir(raiz_o).filePath(rel);
    const QString alvo = QDir(destino).filePath(rel);
    if (!QDir().mkpath(QFileInfo(alvo).absolutePath())) continue;
    // Copied beside the target and renamed, so an interrupted start leaves no half file in place.
    const QString tmp = alvo + ".copiando";
    // QFile::copy refuses an existing target, so a leftover from an interrupted run would block
    // this file for good.
    QFile::remove(tmp);
    if (!QFile::copy(arquivo, tmp)) continue;
    QFile copia(tmp);
    const QFileInfo fi(arquivo);
    // The copy carries fresh times; the original ones are put back. Failing to open it here loses
    // only the times, not the copy.
    if (copia.open(QIODevice::ReadWrite)) {
      copia.setFileTime(fi.lastModified(), QFileDevice::FileModificationTime);
      copia.setFileTime(fi.lastRead(), QFileDevice::FileAccessTime);
      copia.close();
    }
    // QFile::rename does not replace an existing file, so one that appeared meanwhile stays, and
    // the temporary copy is dropped uncounted.
    if (QFile::rename(tmp, alvo))
      ++copiados;
    else
      QFile::remove(tmp);
  }
  return copiados;
}

bool nome_simples(const QString& nome) {
  if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..")) return false;
  for (const QChar c : nome)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
        c.unicode() < 0x20)
      return false;
  return true;
}

// Can be repeated at every start, since files already in the data folder are skipped.
void migrar_dados_legados() {
  if (!plataforma::build_instalado()) return;
  copiar_dados_ausentes(de_caminho(plataforma::pasta_executavel() / "dados"), PASTA_DADOS());
}

}  // namespace korva::caminhos
