#include "widgets/traducao_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace korva {

QStringList pastas_traducao_qt() {
  return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QTranslator* instalar_traducao_qt(QObject* dono) {
  auto* tradutor = new QTranslator(dono);
  // qtbase as Qt installs it; qt_pt_BR as windeployqt merges the modules' catalogs into one.
  for (const QString& pasta : pastas_traducao_qt())
    for (const QString& nome : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_BR")})
      if (tradutor->load(nome, pasta) && QCoreApplication::installTranslator(tradutor))
        return tradutor;
  delete tradutor;
  return nullptr;
}

}  // namespace korva
