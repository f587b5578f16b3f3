#pragma once
// The administrative guard and its dialogs: creating the password, entering it, changing it,
// replacing a forgotten one with the recovery code and showing a new recovery code. Callers use
// `solicitar_acesso` only; the dialogs are public so they can be driven and checked one by one.
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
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

// How the dialogs of this module are run. By default a modal exec(), returning when the dialog
// closes; tests put a function that shows the dialog, drives it and returns its result().
using ExecutorDialogoAdmin = std::function<int(QDialog& dialogo)>;
void definir_executor_dialogos(ExecutorDialogoAdmin executor);  // empty: exec() again
int executar(QDialog& dialogo);

// Replaces `solicitar_acesso` as a whole (empty: the real dialogs again), for the tests of the
// screens that call it.
using ApresentadorAcesso =
    std::function<bool(QWidget* pai, const QString& titulo, const QString& descricao)>;
void definir_apresentador_acesso(ApresentadorAcesso apresentador);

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

class DialogoCriarSenha : public DialogoAdmin {
  Q_OBJECT
 public:
  explicit DialogoCriarSenha(QWidget* pai);
  QLineEdit* campo_senha() const { return senha_; }
  QLineEdit* campo_confirmacao() const { return confirmacao_; }
  QCheckBox* caixa_mostrar() const { return mostrar_; }
  BotaoArredondado* botao_criar() const { return criar_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  const QString& codigo() const { return codigo_; }  // the recovery code, once created

 private:
  void confirmar();
  QLineEdit* senha_ = nullptr;
  QLineEdit* confirmacao_ = nullptr;
  QCheckBox* mostrar_ = nullptr;
  BotaoArredondado* criar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  QString codigo_;
};

class DialogoAutenticacao : public DialogoAdmin {
  Q_OBJECT
 public:
  DialogoAutenticacao(QWidget* pai, const QString& titulo, const QString& descricao);
  QLineEdit* campo_senha() const { return senha_; }
  QCheckBox* caixa_mostrar() const { return mostrar_; }
  BotaoArredondado* botao_esqueci() const { return esqueci_; }
  BotaoArredondado* botao_alterar() const { return alterar_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  BotaoArredondado* botao_entrar() const { return entrar_; }
  // A recovery code issued on this entry (the installation had none), to be shown.
  const QString& codigo_emitido() const { return codigo_; }

 private:
  void entrar();
  void abrir_alteracao();
  void abrir_recuperacao();
  QLineEdit* senha_ = nullptr;
  QCheckBox* mostrar_ = nullptr;
  BotaoArredondado* esqueci_ = nullptr;
  BotaoArredondado* alterar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  BotaoArredondado* entrar_ = nullptr;
  QString codigo_;
};

class DialogoAlterarSenha : public DialogoAdmin {
  Q_OBJECT
 public:
  explicit DialogoAlterarSenha(QWidget* pai);
  QLineEdit* campo_atual() const { return atual_; }
  QLineEdit* campo_nova() const { return nova_; }
  QLineEdit* campo_confirmacao() const { return confirmacao_; }
  QCheckBox* caixa_mostrar() const { return mostrar_; }
  BotaoArredondado* botao_alterar() const { return alterar_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }

 private:
  void confirmar();
  QLineEdit* atual_ = nullptr;
  QLineEdit* nova_ = nullptr;
  QLineEdit* confirmacao_ = nullptr;
  QCheckBox* mostrar_ = nullptr;
  BotaoArredondado* alterar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
};

class DialogoRecuperarSenha : public DialogoAdmin {
  Q_OBJECT
 public:
  explicit DialogoRecuperarSenha(QWidget* pai);
  QLineEdit* campo_codigo() const { return codigo_; }
  QLineEdit* campo_nova() const { return nova_; }
  QLineEdit* campo_confirmacao() const { return confirmacao_; }
  QCheckBox* caixa_mostrar() const { return mostrar_; }
  BotaoArredondado* botao_redefinir() const { return redefinir_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  const QString& novo_codigo() const { return novo_codigo_; }  // once the password was replaced

 private:
  void confirmar();
  QLineEdit* codigo_ = nullptr;
  QLineEdit* nova_ = nullptr;
  QLineEdit* confirmacao_ = nullptr;
  QCheckBox* mostrar_ = nullptr;
  BotaoArredondado* redefinir_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  QString novo_codigo_;
};

class DialogoCodigoRecuperacao : public DialogoAdmin {
  Q_OBJECT
 public:
  DialogoCodigoRecuperacao(QWidget* pai, const QString& titulo, const QString& codigo);
  QLineEdit* campo_codigo() const { return codigo_; }
  BotaoArredondado* botao_copiar() const { return copiar_; }
  BotaoArredondado* botao_entendi() const { return entendi_; }

 private:
  void copiar();
  QLineEdit* codigo_ = nullptr;
  BotaoArredondado* copiar_ = nullptr;
  BotaoArredondado* entendi_ = nullptr;
};

// The steps of the flow, each running its dialog through `executar`.
// Creation: the new recovery code, or nothing when cancelled (the code has been shown).
std::optional<QString> criar_senha(QWidget* pai);
// Change: true when the password was changed (the success message has been shown).
bool alterar_senha(QWidget* pai);
// Recovery: true when the password was replaced; the new code has been shown. Without a
// recovery code it only explains how to get one.
bool recuperar_senha(QWidget* pai);
void mostrar_codigo_recuperacao(QWidget* pai, const QString& titulo, const QString& codigo);

}  // namespace acesso_admin

// The one check before a guarded action: true only once a password was created or entered. A
// damaged security file is reported and refused.
bool solicitar_acesso(
    QWidget* parent, const QString& titulo = QStringLiteral("Configurações do Equipamento"),
    const QString& descricao = QStringLiteral(
        "Somente pessoas autorizadas podem alterar parâmetros técnicos do equipamento."));

}  // namespace korva
