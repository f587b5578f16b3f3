#pragma once
// The screens' navigation and the screens whose full content comes later.
#include <QWidget>
#include <functional>

#include "base/arquivo_json.h"
#include "widgets/blocos.h"

namespace korva {

struct Navegacao {
  std::function<void()> abrir_inicio;
  std::function<void()> abrir_novo_ensaio;
  std::function<void()> abrir_agenda;
  std::function<void()> abrir_historico;
  std::function<void()> abrir_suporte;
  std::function<void()> abrir_perfil_equipamento;
  std::function<void()> abrir_perfil_empresa;
  std::function<void()> abrir_configuracao_equipamento;  // behind the administrative password
  std::function<void(QLabel*)> registrar_status;
  std::function<void()> abrir_korva_cloud;  // the cloud account window
  QString versao_app;                       // shown at the foot of the home's sidebar
};

// A screen with its top bar and a card saying what it will hold.
class TelaEmPreparo : public QWidget {
  Q_OBJECT
 public:
  TelaEmPreparo(QWidget* parent, const Navegacao& nav, const QString& titulo,
                const QString& subtitulo, const QString& aviso);
  TopBar* topbar() const { return topbar_; }

 private:
  TopBar* topbar_ = nullptr;
};

}  // namespace korva
