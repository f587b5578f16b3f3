// Qt's own file chooser (the logo and signature chooser) speaks Portuguese like the rest.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QStringList>

#include "widgets/traducao_qt.h"

namespace korva {
namespace {

QStringList textos_visiveis(QWidget* w) {
  QStringList textos;
  for (auto* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w)) textos << l->text();
  for (auto* b : w->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(w)) textos << b->text();
  return textos.replaceInStrings(QStringLiteral("&"), QString());  // shortcut marks
}

TEST(TraducaoQt, SeletorDeArquivosEmPortugues) {
  QTranslator* tradutor = instalar_traducao_qt(qApp);
  ASSERT_NE(tradutor, nullptr) << "qtbase_pt_BR.qm ausente em "
                               << pastas_traducao_qt().join(", ").toStdString()
                               << " (pacote qt6-translations-l10n)";
  {
    QFileDialog d(nullptr, QStringLiteral("Selecionar logo"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.show();
    const QStringList textos = textos_visiveis(&d);
    const std::string vistos = textos.join(" | ").toStdString();
    for (const char* ingles : {"Look in:", "File name:", "Files of type:", "Open", "Cancel"})
      EXPECT_FALSE(textos.contains(QString::fromUtf8(ingles))) << ingles << " em: " << vistos;
    for (const char* portugues :
         {"Procurar em:", "Nome do arquivo:", "Arquivos do tipo:", "Abrir", "Cancelar"})
      EXPECT_TRUE(textos.contains(QString::fromUtf8(portugues))) << portugues << " em: " << vistos;
  }
  // The other tests of this program expect nothing of Qt's texts either way, but leave it as found.
  QCoreApplication::removeTranslator(tradutor);
  delete tradutor;
}

}  // namespace
}  // namespace korva
