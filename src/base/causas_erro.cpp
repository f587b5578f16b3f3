/*
 * Turns a failed file operation into a sentence for the operator, and prints technical details on
 * standard error. causa_arquivo goes by the file's error code where that is specific enough, and
 * otherwise examines the path as it is now. Call it right after the failure, while the error is
 * still set and the disk has not changed.
 */
#include "base/causas_erro.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cstdio>

namespace korva {

namespace {

// Below this a write failure is taken as a full disk: the file systems keep a reserve, and a
// write rarely fails for want of the last few bytes only.
constexpr qint64 DISCO_QUASE_CHEIO = 1024 * 1024;

// Unknown free space counts as not full. With 500 KiB left the disk is full; with exactly 1 MiB it
// is not.
bool disco_cheio(const QString& pasta) {
  const QStorageInfo disco(pasta);
  return disco.isValid() && disco.bytesAvailable() >= 0 &&
         disco.bytesAvailable() < DISCO_QUASE_CHEIO;
}

}  // namespace

QString causa_arquivo(const QFileDevice& arquivo, bool gravando) {
  const QFileInfo info(arquivo.fileName());
  const QFileInfo pasta(info.absolutePath());
  if (info.isDir()) return QStringLiteral("o caminho é uma pasta, não um arquivo");
  switch (arquivo.error()) {
    case QFileDevice::ResourceError:
      return disco_cheio(pasta.filePath())
                 ? QStringLiteral("não há espaço livre no disco")
                 : QStringLiteral("o sistema não tem recursos livres para abrir mais arquivos");
    case QFileDevice::ReadError:
      return QStringLiteral("falha de leitura no disco");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
      return disco_cheio(pasta.filePath()) ? QStringLiteral("não há espaço livre no disco")
                                           : QStringLiteral("falha de gravação no disco");
    // The remaining codes, such as a plain open error, do not tell the cause; the checks below
    // look for it.
    default:
      break;
  }
  if (!info.exists()) {
    // Tested before the file itself, because a missing folder also makes the file missing. When
    // writing, a missing file is normal and falls through to the folder checks.
    if (!pasta.isDir())
      return QStringLiteral("a pasta %1 não existe")
          .arg(QDir::toNativeSeparators(pasta.filePath()));
    if (!gravando) return QStringLiteral("o arquivo não foi encontrado");
  } else if (gravando ? !info.isWritable() : !info.isReadable()) {
    return gravando ? QStringLiteral("sem permissão para gravar o arquivo")
                    : QStringLiteral("sem permissão para ler o arquivo");
  }
  if (gravando && !pasta.isWritable()) return QStringLiteral("sem permissão para gravar na pasta");
  // The system may deny access even though the permission checks above passed.
  if (arquivo.error() == QFileDevice::PermissionsError)
    return QStringLiteral("sem permissão de acesso ao arquivo");
  if (gravando && disco_cheio(pasta.filePath()))
    return QStringLiteral("não há espaço livre no disco");
  return gravando ? QStringLiteral("o arquivo não pôde ser aberto para gravação")
                  : QStringLiteral("o arquivo não pôde ser aberto para leitura");
}

void registrar_detalhe(const QString& contexto, const QString& detalhe) {
  std::fprintf(stderr, "Aviso: %s: %s\n", qUtf8Printable(contexto), qUtf8Printable(detalhe));
  std::fflush(stderr);
}

}  // namespace korva
