#pragma once
// With KORVA_CAPTURAS set, saves pictures of a window there, one per size, for a person to look
// at; nothing otherwise. The window gets its size back afterwards.
#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QWidget>
#include <initializer_list>

namespace korva::teste {

// The sizes a lab PC's window gets: the smallest, a 1366 x 768 screen and full HD.
inline void capturar(QWidget* janela, const char* nome,
                     std::initializer_list<QSize> tamanhos = {QSize(640, 440), QSize(1366, 768),
                                                              QSize(1920, 1080)}) {
  const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS");
  if (pasta.isEmpty()) return;
  const QSize antes = janela->size();
  for (const QSize tamanho : tamanhos) {
    janela->resize(tamanho);
    QCoreApplication::processEvents();
    janela->grab().save(QStringLiteral("%1/%2_%3x%4.png")
                            .arg(pasta, nome)
                            .arg(tamanho.width())
                            .arg(tamanho.height()));
  }
  janela->resize(antes);
}

}  // namespace korva::teste
