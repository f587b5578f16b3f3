/*
 * Declares the dialog that shows a recovery code handed to it and lets the user copy it before
 * confirming.
 */
#pragma once
// Showing a new recovery code, once.
#include <QString>

#include "screens/dialogo_admin.h"

namespace korva::acesso_admin {

class DialogoCodigoRecuperacao : public DialogoAdmin {
  Q_OBJECT
 public:
  DialogoCodigoRecuperacao(QWidget* pai, const QString& titulo, const QString& codigo);
  QLineEdit* campo_codigo() const { return codigo_; }
  BotaoArredondado* botao_copiar() const { return copiar_; }
  BotaoArredondado* botao_entendi() const { return entendi_; }

 private:
  // Reports success only when the clipboard really returns the same text.
  void copiar();
  QLineEdit* codigo_ = nullptr;
  BotaoArredondado* copiar_ = nullptr;
  BotaoArredondado* entendi_ = nullptr;
};

}  // namespace korva::acesso_admin
