#pragma once
// Creating the administrative password, with the recovery code it issues.
#include <QString>

#include "screens/dialogo_admin.h"

namespace korva::acesso_admin {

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

}  // namespace korva::acesso_admin
