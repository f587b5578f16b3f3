#pragma once
// The frame every administrative dialog shares, where it opens, and the little helpers the
// dialogs have in common.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QCheckBox;
class QFont;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korva {

class BotaoArredondado;

namespace acesso_admin {

// Colours of these dialogs beside the palette.
inline constexpr const char* COR_SELECAO_ADMIN = "#38424E";

inline constexpr QSize MINIMO_CRIACAO{560, 465};
inline constexpr QSize MINIMO_AUTENTICACAO{590, 430};
inline constexpr QSize MINIMO_ALTERACAO{570, 535};
inline constexpr QSize MINIMO_RECUPERACAO{620, 610};
inline constexpr QSize MINIMO_CODIGO{620, 430};

// Where a dialog opens: at least `minimo`, else what its contents ask (`pedido`) plus 24, within
// the screen less a margin (never below 480 x 360), centred over `pai` and kept on `tela`. With
// no parent or no screen, the minimum size centred over what there is.
QRect geometria_dialogo(QSize minimo, QSize pedido, std::optional<QRect> pai,
                        std::optional<QRect> tela);

inline const QString TITULO_ACESSO = QStringLiteral("Acesso administrativo");

// What the dialogs have in common: a card with a heading, a title and a note, password fields
// with upper-case labels, a status line and a row of rounded buttons. Escape is a cancel.
class DialogoAdmin : public QDialog {
  Q_OBJECT
 public:
  QLabel* rotulo_titulo() const { return titulo_; }
  QLabel* rotulo_nota() const { return nota_; }
  QLabel* rotulo_status() const { return status_; }

 protected:
  DialogoAdmin(QWidget* pai, const QString& titulo_janela, const QString& cabecalho,
               const QString& titulo, const QString& nota, QSize minimo);
  // A labelled field in the card; a password field unless `claro`.
  QLineEdit* adicionar_campo(const QString& rotulo, bool claro = false);
  QCheckBox* adicionar_caixa(const QString& texto, QWidget* pai = nullptr);
  // The status line (empty, in `cor`) under the fields.
  void adicionar_status(const QString& texto, const QString& cor);
  // The row of buttons at the foot of the card, under a stretch.
  QHBoxLayout* adicionar_linha_botoes();
  BotaoArredondado* botao(const QString& texto, std::function<void()> comando,
                          bool primario = false);
  // Return in each field moves to the next one; in the last it runs `confirmar`.
  void encadear_campos(std::initializer_list<QLineEdit*> campos, std::function<void()> confirmar);
  void mostrar_status(const QString& texto, const QString& cor);
  // Shows `texto` in red and puts the focus (and the text's selection) in `campo`.
  void recusar(const QString& texto, QLineEdit* campo);
  // Sizes and places the dialog; called once the contents exist.
  void posicionar();
  QWidget* card() const { return card_; }
  QVBoxLayout* corpo() const { return corpo_; }

 private:
  QWidget* pagina_ = nullptr;  // what the dialog scrolls: the card and its margins
  QWidget* card_ = nullptr;
  QVBoxLayout* corpo_ = nullptr;
  QLabel* titulo_ = nullptr;
  QLabel* nota_ = nullptr;
  QLabel* status_ = nullptr;
  QSize minimo_;
};

// The security file's message for a failure, or the exception's text.
QString texto_erro(const std::exception& e);
// A failed check reads as the operator's mistake unless the file itself went bad meanwhile.
QString motivo_recusa(const QString& padrao);
// The hash takes a noticeable fraction of a second: the pointer says so meanwhile.
struct Ocupado {
  Ocupado();
  ~Ocupado();
  Ocupado(const Ocupado&) = delete;
  Ocupado& operator=(const Ocupado&) = delete;
};
// `funcao(texto)` under the busy pointer; a failure is a refusal.
bool verificar(bool (*funcao)(const QString&), const QString& texto);
QString estilo_campo();
// The recovery code's monospaced bold type.
QFont fonte_codigo(int pontos);
void mostrar_em_claro(const std::vector<QLineEdit*>& campos, bool claro);

}  // namespace acesso_admin
}  // namespace korva
