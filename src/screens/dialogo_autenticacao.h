#pragma once
// Entering the administrative password, with the ways to change or recover it.
#include <QString>

#include "screens/dialogo_admin.h"

namespace korva::acesso_admin {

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

}  // namespace korva::acesso_admin
