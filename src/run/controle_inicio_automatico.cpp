#include "run/controle_inicio_automatico.h"

#include <QCheckBox>
#include <QMessageBox>

#include "base/formato.h"
#include "run/tela_ensaio.h"

namespace korva {

ControleInicioAutomatico::ControleInicioAutomatico(TelaEnsaio* tela, const QString& caminho_config,
                                                   std::function<bool()> tela_visivel,
                                                   std::function<double()> relogio)
    : QObject(tela), tela_(tela), caminho_(caminho_config) {
  aviso_ = [this](const QString& titulo, const QString& texto) {
    QMessageBox::warning(tela_ ? tela_->window() : nullptr, titulo, texto);
  };
  if (!tela_visivel) tela_visivel = [tela] { return tela->isVisible(); };
  FontesInicioAutomatico fontes;
  fontes.relogio = relogio ? std::move(relogio) : relogio_monotonico;
  fontes.tela_ensaio_visivel = std::move(tela_visivel);
  // The run starts once the loop pass that fired has returned, as a queued call on this object:
  // it is dropped if the screen (and this controller with it) is gone by then.
  fontes.adiar = [this](std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  };
  gestor_ = std::make_shared<GestorInicioAutomatico>(
      tela->execucao(), carregar_configuracao(caminho_), std::move(fontes));
  tela->execucao().definir_inicio_automatico(gestor_);

  // setChecked does not emit `clicked`, so the screen's signal stays the operator's alone.
  tela->check_inicio_automatico()->setChecked(ligado());
  gestor_->mostrar_status_inicial();

  connect(tela, &TelaEnsaio::inicio_automatico_alternado, this,
          &ControleInicioAutomatico::alternar_inicio_automatico);
  connect(tela, &TelaEnsaio::ajustar_inicio_automatico_solicitado, this,
          [this] { abrir_configuracao_inicio_automatico(); });
}

void ControleInicioAutomatico::definir_apresentador_aviso(ApresentadorAviso aviso) {
  if (aviso) aviso_ = std::move(aviso);
}

void ControleInicioAutomatico::aplicar(const ConfigAutomacaoEnsaio& config) {
  const ResultadoSalvarAutomacao r = salvar_configuracao(config, caminho_);
  // The setting still holds for this session; the operator learns it will not survive a restart.
  gestor_->aplicar_configuracao(r.config);
  if (!r.gravado)
    aviso_(QStringLiteral("Início automático"),
           QStringLiteral("Não foi possível gravar a configuração do início automático em "
                          "\"%1\". O ajuste vale somente até o programa ser fechado.")
               .arg(caminho_));
}

void ControleInicioAutomatico::alternar_inicio_automatico(bool ligado) {
  ConfigAutomacaoEnsaio c = configuracao();
  c.inicio_automatico_ativo = ligado;
  aplicar(c);
}

DialogoAutomacao* ControleInicioAutomatico::abrir_configuracao_inicio_automatico() {
  if (dialogo_) {
    dialogo_->raise();
    dialogo_->activateWindow();
    return dialogo_;
  }
  auto* d = new DialogoAutomacao(tela_->window(), configuracao(),
                                 [this](const QString& t, const QString& x) { aviso_(t, x); });
  d->setAttribute(Qt::WA_DeleteOnClose);
  connect(d, &QDialog::accepted, this, [this, d] {
    ConfigAutomacaoEnsaio c = d->valores();
    c.inicio_automatico_ativo = tela_->check_inicio_automatico()->isChecked();
    aplicar(c);
  });
  dialogo_ = d;
  d->open();
  return d;
}

}  // namespace korva
