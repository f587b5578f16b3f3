/*
 * Finds the usable area of a window's monitor and places a window in it, leaving the sizing
 * arithmetic to calcular_geometria_segura.
 */
#include "widgets/geometria_janela.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "base/geometria.h"
#include "platform/plataforma.h"

namespace korva {

plataforma::Retangulo area_util_da_janela(QWidget* janela) {
  if (auto nativa = plataforma::area_util_monitor(janela ? std::uintptr_t(janela->winId()) : 0))
    return *nativa;
  QScreen* tela = janela && janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
  if (tela) {
    const QRect r = tela->availableGeometry();
    // Right and bottom lie one past the last pixel: left 0 and width 1920 give 1920, where
    // QRect::right() would give 1919.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  return {0, 0, 1280, 720};
}

void aplicar_geometria_segura(QWidget* janela, QWidget* referencia, int largura_ideal,
                              int altura_ideal, int largura_minima, int altura_minima) {
  const auto g =
      calcular_geometria_segura(area_util_da_janela(referencia ? referencia : janela),
                                largura_ideal, altura_ideal, largura_minima, altura_minima);
  // The minimum goes first, so that resize works against the new limit and not an earlier one.
  janela->setMinimumSize(g.largura_minima, g.altura_minima);
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
}

}  // namespace korva
