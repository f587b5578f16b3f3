#pragma once
// The building blocks every screen is made of: buttons, cards, card titles, the top bar, the
// compact logo, labelled fields and result boxes. Colours come from app/paleta.h.
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <functional>

#include "widgets/estilos.h"

namespace korva {

class BotaoArredondado;

// A rounded button `largura` characters wide and 2 lines high, Arial 9 bold, hand cursor.
// `perigo` wins over `primario`.
BotaoArredondado* botao_korva(QWidget* parent, const QString& texto, std::function<void()> comando,
                              bool primario = false, int largura = 20, bool perigo = false);

// A card: COR_CARD with a 1 px COR_BORDA border (home cards: "#3B4652"). It carries a QGridLayout
// with no margins; callers place the card in their own layout.
QFrame* criar_card(QWidget* parent);
QFrame* criar_card_home(QWidget* parent);

// Title block at row `linha` of the card's grid: title Arial 10 bold COR_AMARELO, optional
// subtitle Arial 8 COR_TEXTO_SECUNDARIO 3 px below; margins 22 left/right, 18 above, 10 below.
QWidget* criar_titulo_card(QFrame* card, const QString& titulo, const QString& subtitulo = {},
                           int linha = 0, int columnspan = 1);

// The top bar of a screen. It rearranges itself with its width (below 760, 760..979, 980+).
// A screen that runs short of height may make it denser (definir_densidade): 1 half the vertical
// margins; 2 tight margins and no subtitle; 3 compact — no logo, a smaller title, and the button
// and status on the title's row when they fit there (arrangement 4), else on a row under it (5).
class TopBar : public QWidget {
  Q_OBJECT
 public:
  TopBar(QWidget* parent, const QString& titulo, const QString& subtitulo, bool mostrar_inicio,
         std::function<void()> abrir_inicio);
  QLabel* status() const { return status_; }
  QLabel* titulo() const { return titulo_; }
  QLabel* subtitulo() const { return subtitulo_; }
  BotaoArredondado* botao_inicio() const { return inicio_; }
  int arranjo() const { return arranjo_; }  // 1, 2 or 3 rows; compact: 4 (one) or 5 (two)
  void aplicar_largura(int w);
  void definir_densidade(int densidade);  // 0..3, see above
  int densidade() const { return densidade_; }
  // While compact, `substituto` (a screen's own line, e.g. what is being tested) takes the
  // title's place; null gives the title back. The caller takes its widget back afterwards.
  void definir_substituto_titulo(QWidget* substituto);

 Q_SIGNALS:
  // The bar took another arrangement by itself (a longer status no longer fits beside the
  // compact title): the screen below may want to arrange itself again.
  void arranjo_alterado();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  QWidget* logo_ = nullptr;
  QWidget* titulos_ = nullptr;
  QLabel* titulo_ = nullptr;
  QLabel* subtitulo_ = nullptr;
  QWidget* acoes_ = nullptr;
  BotaoArredondado* inicio_ = nullptr;
  QLabel* status_ = nullptr;
  QGridLayout* grade_ = nullptr;
  QWidget* substituto_ = nullptr;
  int arranjo_ = 0;
  int densidade_ = 0;
};

// Builds a TopBar; `registrar_status` receives the compact status label
// (registrar_status_compacto).
TopBar* criar_topbar(QWidget* parent, const QString& titulo, const QString& subtitulo,
                     bool mostrar_inicio, std::function<void()> abrir_inicio,
                     const std::function<void(QLabel*)>& registrar_status);

// The maker's logo scaled into max_w x max_h, or nothing when the file is missing or unreadable.
QPixmap carregar_logo_kdx(int max_w = 180, int max_h = 64);
QPixmap carregar_logo_korva(int max_w = 280, int max_h = 86);
// Crops to the non-transparent pixels and scales by min(max_w / w, max_h / h) (may enlarge).
QPixmap ajustar_logo(const QImage& imagem, int max_w, int max_h);
// Any picture file through ajustar_logo; nothing when missing or unreadable.
QPixmap carregar_logo_arquivo(const QString& caminho, int max_w, int max_h);

// The compact logo (a left-aligned QLabel), or the text fallback "KDX" over "ZEZADODID" (a QFrame
// named "logo_texto") when there is no logo file.
QWidget* criar_logo_compacto(QWidget* parent, int max_w = 135, int max_h = 50);
// The same with a logo already loaded; a null pixmap gives the text fallback.
QWidget* criar_logo_compacto(QWidget* parent, const QPixmap& logo);

// Label (upper case) at (linha, coluna) and a one-line input at (linha, coluna + 1). The input
// keeps its label and grid cell as properties "rotulo" (QLabel*), "linha" and "coluna".
QLineEdit* criar_campo(QGridLayout* grade, const QString& texto, int linha, int coluna,
                       int largura = 28);
// The list is read-only and starts with nothing chosen (currentIndex -1): set the default.
QComboBox* criar_combo_campo(QGridLayout* grade, const QString& texto, const QStringList& valores,
                             int linha, int coluna, int largura = 25);

// A result box (COR_CARD_2, COR_BORDA border) at (linha, coluna) of `grade`, 16 px side margins.
// Returns the value label.
QLabel* criar_resultado(QGridLayout* grade, int linha, int coluna, const QString& titulo,
                        const QString& texto, int tamanho);

// A frameless scroll area on the rounded scroll bar, transparent over the screen's background,
// that never scrolls sideways. Screens put their body in it.
QScrollArea* criar_area_rolagem(QWidget* parent, Qt::ScrollBarPolicy vertical);

// Sets a label's text colour (and optionally its background) without touching its font.
void definir_cor_label(QLabel* label, const QString& cor, const QString& fundo = {});

// Fills the widget's background with `cor` (a COR_* value).
void preencher_fundo(QWidget* w, const char* cor);
// A 1 px line in COR_BORDA across its parent: the separator of sections and footers.
QFrame* linha_separadora(QWidget* pai);

}  // namespace korva
