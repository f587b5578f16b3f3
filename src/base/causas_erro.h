#pragma once
// Why a file could not be opened, read or written, in the operator's words. The system's own
// text (QFile::errorString, strerror) is English or follows the desktop's language and names no
// remedy: it goes to the console, never into a dialog.
#include <QFileDevice>
#include <QString>

namespace korva {

// The cause, in Portuguese, of the last failure of `arquivo` (opened for writing when
// `gravando`): a folder where a file should be, a missing file or folder, no permission, a full
// disk, or a read or write fault.
QString causa_arquivo(const QFileDevice& arquivo, bool gravando = false);

// One "Aviso: {contexto}: {detalhe}" line on the console (standard error), for the technician.
void registrar_detalhe(const QString& contexto, const QString& detalhe);

}  // namespace korva
