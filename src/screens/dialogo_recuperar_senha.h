/*
 * Declares the reset dialog, whose accessors expose its widgets and, after acceptance, the code
 * that replaces the one just used.
 */
#pragma once
// Replacing a forgotten password with the recovery code.
#include <QString>

#include "screens/dialogo_admin.h"

namespace korva::acesso_admin {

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
  // Stays empty until confirmar() completes the reset, just before it accepts the dialog. Read it
  // after acceptance; a cancelled dialog leaves it empty.
  QString novo_codigo_;
};

}  // namespace korva::acesso_admin
