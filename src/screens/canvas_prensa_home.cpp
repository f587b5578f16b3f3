#include "screens/canvas_prensa_home.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "base/paleta.h"
#include "base/reamostragem.h"
#include "screens/painel_inicio.h"

namespace korva {

namespace {

struct Estado {
  const char* texto;
  const char* subtexto;
  const char* cor;
  const char* brilho1;
  const char* brilho2;
  const char* anel;
  const char* sombra;
};

constexpr Estado ONLINE{
    "ONLINE", "Equipamento conectado", COR_VERDE, "#143A2A", "#1D5F41", "#77F3A9", "#07100B"};
constexpr Estado OFFLINE{
    "OFFLINE", "Aguardando conexão", COR_VERMELHO, "#301719", "#4D2022", "#FF9A9B", "#120809"};

QSize tamanho_minimo(QSize s) { return {std::max(160, s.width()), std::max(120, s.height())}; }

}  // namespace

// The timer is the canvas's child, so whoever looks at the home's timers sees it.
CanvasPrensaHome::CanvasPrensaHome(QWidget* parent) : QWidget(parent), timer_(this) {
  setFixedHeight(ALTURA);
  setMinimumWidth(160);
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_.setInterval(INTERVALO_ANIMACAO_MS);
  connect(&timer_, &QTimer::timeout, this, &CanvasPrensaHome::avancar_quadro);
}

void CanvasPrensaHome::definir_imagem(const QImage& imagem) {
  // The canvas is never taller than ALTURA, so the picture is never shown taller than 0.72 of
  // it: a photograph brought once to twice that keeps every later size's resampling small.
  const QSize reduzido = tamanho_ajustado(imagem.size(), QSize(8 * ALTURA, 2 * ALTURA), false);
  base_ = reduzido.isValid() && reduzido != imagem.size() ? reamostrar_lanczos(imagem, reduzido)
                                                          : imagem;
  escalada_ = {};
  tamanho_escalada_ = {};
  update();
}

void CanvasPrensaHome::definir_online(bool online) {
  if (online == online_) return;
  online_ = online;
  update();
}

void CanvasPrensaHome::iniciar_animacao() {
  animar_ = true;
  if (isVisible() && !timer_.isActive()) timer_.start();
}

void CanvasPrensaHome::avancar_quadro() {
  ++quadro_;
  update();
}

void CanvasPrensaHome::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (animar_ && !timer_.isActive()) timer_.start();
}

void CanvasPrensaHome::hideEvent(QHideEvent* e) {
  // Another screen is shown (or the window is minimised): the lamp needs nobody's time now.
  timer_.stop();
  QWidget::hideEvent(e);
}

const QPixmap& CanvasPrensaHome::imagem_escalada(QSize tamanho) {
  tamanho = tamanho_minimo(tamanho);
  if (base_.isNull() || tamanho == tamanho_escalada_) return escalada_;
  const QSize limite(int(0.64 * tamanho.width()), int(0.72 * tamanho.height()));
  const QSize alvo = tamanho_ajustado(base_.size(), limite.expandedTo(QSize(1, 1)), false);
  escalada_ = QPixmap::fromImage(reamostrar_lanczos(base_, alvo));
  tamanho_escalada_ = tamanho;
  ++reamostragens_;
  return escalada_;
}

void CanvasPrensaHome::paintEvent(QPaintEvent*) {
  QPainter p(this);
  desenhar(p, size());
}

void CanvasPrensaHome::desenhar(QPainter& p, QSize tamanho) {
  using painel_inicio::misturar_cor_hex;
  const QSize s = tamanho_minimo(tamanho);
  const int W = s.width();
  const int H = s.height();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(QRect(0, 0, W, H), QColor(COR_INPUT));
  p.setPen(QPen(QColor(COR_BORDA), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));

  const Estado& e = online_ ? ONLINE : OFFLINE;
  const double f = static_cast<double>(quadro_);
  const double rapida = (std::sin(f / 7.0) + 1) / 2;
  const double lenta = (std::sin(f / 10.5) + 1) / 2;

  // Status lamp.
  const int lx = W - 125;
  const int ly = 25;
  const double intensidade = online_ ? 0.72 + 0.26 * rapida : 0.58 + 0.2 * rapida;
  const double pulso = online_ ? 2.0 + 2.5 * rapida : 1.5 + 1.5 * rapida;
  const QColor led(misturar_cor_hex(COR_INPUT, e.cor, intensidade));
  const QColor anel(misturar_cor_hex(COR_INPUT, e.anel, 0.35 + 0.38 * rapida));
  const int raio = static_cast<int>(std::nearbyint(10 + pulso));
  p.setPen(QPen(anel, 2));
  p.drawEllipse(QPoint(lx, ly), raio, raio);
  p.setPen(Qt::NoPen);
  p.setBrush(led);
  p.drawEllipse(QPoint(lx, ly), 7, 7);
  p.setFont(QFont("Arial", 9, QFont::Bold));
  p.setPen(led);
  p.drawText(QRect(lx + 18, ly - 10, 110, 16), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8(e.texto));
  p.setFont(QFont("Arial", 7));
  p.setPen(QColor(COR_TEXTO_SECUNDARIO));
  p.drawText(QRect(lx + 18, ly + 5, 110, 14), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8(e.subtexto));

  if (base_.isNull()) {
    p.setFont(QFont("Arial", 10, QFont::Bold));
    p.setPen(QColor(COR_TEXTO_SECUNDARIO));
    p.drawText(QRect(0, 0, W, H), Qt::AlignCenter,
               QStringLiteral("IMAGEM DO EQUIPAMENTO\nNÃO ENCONTRADA"));
    return;
  }
  const QPixmap& img = imagem_escalada(s);
  const int nw = img.width();
  const int nh = img.height();
  const int cx = W / 2;
  const int cy = static_cast<int>(0.57 * H);

  // Halo: outer, inner and core ellipses.
  const double brilho = online_ ? 0.25 + 0.22 * lenta : 0.18 + 0.13 * lenta;
  const double expansao = online_ ? 0.96 + 0.075 * lenta : 0.97 + 0.035 * lenta;
  const int gw = static_cast<int>(nw * 0.66 * expansao);
  const int gh = static_cast<int>(nh * 0.48 * expansao);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(misturar_cor_hex(COR_INPUT, e.brilho1, brilho)));
  p.drawEllipse(QPoint(cx, cy), gw, gh);
  p.setBrush(QColor(misturar_cor_hex(COR_INPUT, e.brilho2, std::min(0.68, brilho + 0.16))));
  p.drawEllipse(QPoint(cx, cy), static_cast<int>(0.39 * gw), static_cast<int>(0.37 * gh));
  p.setBrush(QColor(misturar_cor_hex(COR_INPUT, e.cor, 0.07 + 0.1 * lenta)));
  p.drawEllipse(QPoint(cx, cy), static_cast<int>(0.25 * gw), static_cast<int>(0.24 * gh));

  // Floor shadow.
  const int sw = std::max(90, static_cast<int>(0.54 * nw));
  const int sh = std::max(14, static_cast<int>(0.07 * nh));
  const int sy = std::min(H - 20, cy + nh / 2 - 8);
  p.setBrush(QColor(e.sombra));
  p.drawEllipse(QPoint(cx, sy), sw / 2, sh / 2);

  p.drawPixmap(cx - nw / 2, cy - nh / 2, img);
  p.setFont(QFont("Arial", 7, QFont::Bold));
  p.setPen(QColor(COR_TEXTO_SECUNDARIO));
  p.drawText(QPoint(16, H - 22 + 10), QStringLiteral("VISUALIZAÇÃO 2.5D"));
}

}  // namespace korva
