/*
 * Declares the password change dialog, whose constructor builds the whole form and whose accessors
 * expose its inputs and buttons.
 */
#pragma once
// Changing the administrative password, the current one first.
#include <QString>

#include "screens/dialogo_admin.h"

namespace korva::acesso_admin {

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
  // The pointers do not own: the fields are children of the card and live as long as the dialog,
  // so they must not be deleted here.
  QLineEdit* atual_ = nullptr;
  QLineEdit* nova_ = nullptr;
  QLineEdit* confirmacao_ = nullptr;
  QCheckBox* mostrar_ = nullptr;
  BotaoArredondado* alterar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
};

}  // namespace korva::acesso_admin
