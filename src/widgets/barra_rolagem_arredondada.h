#pragma once
// A slim scroll bar without arrows: a rounded trough and a rounded thumb that lights up while the
// pointer is over the bar or the thumb is dragged. It is a real QScrollBar, so it drives any
// QAbstractScrollArea: area->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical)).
//
// The range maps to the visible fraction of the view as
//   first = (value - min) / (max - min + pageStep),  visible = pageStep / (max - min + pageStep).
#include <QColor>
#include <QRectF>
#include <QScrollBar>

namespace korva {

// Where the thumb lies along a bar `comprimento` px long showing the fraction first..last of the
// view. The track starts 2 px from the end and is max(1, comprimento - 4) long.
struct GeometriaPolegar {
  double trilho = 1;       // track length
  double visivel = 1;      // visible fraction, 0..1
  double inicio = 2;       // thumb start along the bar, px
  double comprimento = 1;  // thumb length, px
};
GeometriaPolegar geometria_polegar(int comprimento, double first, double last);

// Units the mouse wheel scrolls for an angle delta: -delta/120 (toward zero) for |delta| >= 120,
// otherwise one unit against the delta's sign, so any movement scrolls.
int unidades_rolagem(int delta);

class BarraRolagemArredondada : public QScrollBar {
  Q_OBJECT
  Q_PROPERTY(QColor background READ corFundo WRITE setCorFundo)
  Q_PROPERTY(QColor troughcolor READ corTrilho WRITE setCorTrilho)
  Q_PROPERTY(QColor thumbcolor READ corPolegar WRITE setCorPolegar)
  Q_PROPERTY(QColor activecolor READ corAtiva WRITE setCorAtiva)
  Q_PROPERTY(int espessura READ espessura WRITE setEspessura)

 public:
  explicit BarraRolagemArredondada(Qt::Orientation orientacao = Qt::Vertical,
                                   QWidget* parent = nullptr);

  QColor corFundo() const { return fundo_; }
  QColor corTrilho() const { return trilho_; }
  QColor corPolegar() const { return polegar_; }
  QColor corAtiva() const { return ativa_; }
  int espessura() const { return espessura_; }
  void setCorFundo(const QColor& c);
  void setCorTrilho(const QColor& c);
  void setCorPolegar(const QColor& c);
  void setCorAtiva(const QColor& c);
  // Thickness in px, at least 9.
  void setEspessura(int px);

  // The visible fraction of the view, from the range, page step and slider position.
  double first() const;
  double last() const;
  GeometriaPolegar geometria() const;
  QRectF retanguloPolegar() const;
  bool hovered() const { return hover_; }
  bool arrastando() const { return arrastando_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  int comprimento_barra() const;
  double coordenada(const QPointF& p) const;

  QColor fundo_{"#0B0D10"};
  QColor trilho_{"#11151A"};
  QColor polegar_{"#3B4652"};
  QColor ativa_{"#F2C300"};
  int espessura_ = 13;
  bool hover_ = false;
  bool arrastando_ = false;
  double inicio_arrasto_ = 0;  // pointer coordinate where the drag began
  double first_inicial_ = 0;   // first at that moment
};

}  // namespace korva
