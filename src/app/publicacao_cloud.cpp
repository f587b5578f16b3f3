/*
 * Translates the run's progress, a finished save and profile changes into calls on the cloud
 * service. Records go through enfileirar_evento, while the state of the moment goes through
 * publicar_live. Press and company data are read through the functions in FontesPublicacaoCloud,
 * where an empty function stands for an empty object or an offline press. ligar_publicacoes_cloud
 * installs the publisher on the run, then the save listeners, the profile listeners and the home's
 * status refresh. The adapters keep references to the service, so it must outlive them.
 */
#include "app/publicacao_cloud.h"

#include <QObject>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/janela_principal.h"
#include "app/ligacoes.h"
#include "app/tarefas.h"
#include "cloud/cloud_sync.h"
#include "cloud/cloud_util.h"
#include "cloud/publicacoes_cloud.h"
#include "run/sessao.h"
#include "screens/tela_inicio.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "storage/controle_cp_banco.h"

namespace korva {

namespace {

void aviso(const char* texto, const std::exception& e) {
  std::printf("%s%s\n", texto, e.what());
  std::fflush(stdout);
}

// The run talks to the cloud through this adapter, which owns its copy of the source functions and
// a cached press snapshot but only refers to the service.
class PublicadorCloud : public PublicadorEnsaio {
 public:
  PublicadorCloud(KorvaCloudService& cloud, FontesPublicacaoCloud fontes)
      : cloud_(cloud), fontes_(std::move(fontes)) {}

  // Type and data are queued as given, without consulting the run; an exception from the queue
  // reaches the caller.
  void evento(const ExecucaoEnsaio&, const QString& tipo, const Json& dados) override {
    cloud_.enfileirar_evento(tipo.toStdString(), dados);
  }

  // The three optionals are the current reading and may be empty; elapsed time, peaks, loading
  // rate and the curve come from the run's state.
  void estado_ao_vivo(const ExecucaoEnsaio& execucao, const QString& status,
                      std::optional<double> carga_tf, std::optional<double> forca_kn,
                      std::optional<double> resistencia_mpa) override {
    const EstadoEnsaio& e = execucao.estado();
    cloud::LeituraAoVivo l;
    l.status = status.toStdString();
    // Without a source the press counts as offline; the first operand also keeps an empty
    // std::function from being called, which would throw.
    l.equipment_online = fontes_.prensa_online && fontes_.prensa_online();
    l.equipamento = equipamento_do_teste(e.id_ensaio_cloud);
    l.tempo_s = e.tempo_ensaio;
    l.carga_tf = carga_tf;
    l.forca_kn = forca_kn;
    l.resistencia_mpa = resistencia_mpa;
    l.max_carga_tf = e.carga_maxima_tf;
    l.max_forca_kn = e.carga_maxima_kn;
    l.max_resistencia_mpa = e.resistencia_maxima_mpa;
    l.taxa_mpa_s = e.taxa.taxa_mpa_s_atual;
    cloud_.publicar_live(cloud::payload_ao_vivo(execucao.campos_amostra_cloud(), l,
                                                e.historico_tempo, e.historico_mpa));
  }

  Json snapshot_equipamento() override {
    return fontes_.equipamento ? fontes_.equipamento() : Json::object();
  }
  // An empty object takes the same path through empresa_limpa as a real profile.
  Json snapshot_empresa() override {
    return cloud::empresa_limpa(fontes_.empresa ? fontes_.empresa() : Json::object());
  }

 private:
  // Taken once per test: the live board gets a reading several times a second, and the press is
  // the same for the whole test.
  const Json& equipamento_do_teste(const std::optional<QString>& id) {
    // For a test with id A the first reading takes the snapshot and later readings with A reuse
    // it; the first reading with id B replaces it. A profile edited during test A therefore shows
    // on the board only from the next test.
    if (!id_equipamento_ || id_equipamento_ != id) {
      // Taken before the id is recorded: if the source throws, the old id stays and the next
      // reading tries again.
      equipamento_ = snapshot_equipamento();
      id_equipamento_ = id;
    }
    return equipamento_;
  }

  KorvaCloudService& cloud_;
  FontesPublicacaoCloud fontes_;
  // The outer optional is empty until a first snapshot has been taken; the inner one is the id as
  // the run's state gives it.
  std::optional<std::optional<QString>> id_equipamento_;
  Json equipamento_ = Json::object();
};

// The functions read the session and the window when called, so they return the profile of that
// moment and must not be used after the window is gone.
FontesPublicacaoCloud fontes_da_janela(JanelaPrincipal& janela) {
  Sessao& sessao = janela.sessao();
  FontesPublicacaoCloud f;
  f.equipamento = [&sessao] { return snapshot_perfil(sessao.perfil_equipamento()); };
  f.empresa = [&sessao] { return perfil_empresa::snapshot_perfil(sessao.perfil_empresa()); };
  f.prensa_online = [&janela] { return janela.status_conexao().online(); };
  return f;
}

}  // namespace

std::shared_ptr<PublicadorEnsaio> criar_publicador_cloud(KorvaCloudService& cloud,
                                                         FontesPublicacaoCloud fontes) {
  return std::make_shared<PublicadorCloud>(cloud, std::move(fontes));
}

std::function<void(const EnsaioSalvo&)> enfileirador_resultado_cloud(KorvaCloudService& cloud,
                                                                     FontesPublicacaoCloud fontes) {
  return [&cloud, fontes = std::move(fontes)](const EnsaioSalvo& e) {
    cloud::ResultadoCloud r;
    // A test without a cloud id is sent with an empty one; the local id below still identifies it.
    r.cloud_test_id = e.id_ensaio_cloud.value_or(QString());
    r.local_test_id = e.id;
    r.ensaio = e.ensaio;
    r.especificos = e.especificos;
    r.pontos = e.pontos;
    // The snapshot the test was stored with, so the cloud and the local record agree.
    r.equipamento = e.equipamento.is_object() && !e.equipamento.empty()
                        ? e.equipamento
                        : (fontes.equipamento ? fontes.equipamento() : Json::object());
    // Read when the result is queued, unlike the equipment, which prefers the snapshot stored with
    // the test.
    r.empresa = fontes.empresa ? fontes.empresa() : Json::object();
    // Only the control lookup is guarded; a failure to queue below leaves this function and
    // reaches the session's listener handling.
    try {
      r.controle = controle_cp::buscar_dados_cp(e.id);
    } catch (const std::exception&) {
      // Without its control data the result still goes; the row is the test.
    }
    // The path is empty when no PDF was made, so this has to run after the listener that fills
    // caminho_pdf.
    cloud.enfileirar_evento("test.finished", cloud::payload_resultado(r, cloud::agora_iso()), {},
                            e.caminho_pdf.value_or(QString()));
  };
}

void ligar_resultado_cloud(Sessao& sessao, KorvaCloudService& cloud, FontesPublicacaoCloud fontes) {
  // fontes is copied here because the second listener needs its own copy.
  ouvir_resultado_cloud(sessao, enfileirador_resultado_cloud(cloud, fontes));
  sessao.ouvir_ensaio_salvo(
      QStringLiteral("Aviso Korva Cloud: não foi possível limpar o painel ao vivo: %1"),
      [&cloud, fontes](EnsaioSalvo&) {
        // Reads the connection again after the save, so the cleared board shows the press as it is
        // now and not as it was during the test.
        const bool online = fontes.prensa_online && fontes.prensa_online();
        cloud.publicar_live(cloud::payload_limpeza(
            online, fontes.equipamento ? fontes.equipamento() : Json::object()));
      });
}

// Three listeners of the same shape, one for each kind of data, with the session as both sender
// and context object. Each catches its own exceptions, since Qt does not support letting them
// escape from a slot.
void ligar_perfis_cloud(Sessao& sessao, KorvaCloudService& cloud) {
  QObject::connect(
      &sessao, &Sessao::empresa_alterada, &sessao, [&sessao, &cloud](OrigemAlteracao origem) {
        // Data that came from the cloud stops here; queuing it would send it straight back as if
        // it had been edited on this machine.
        if (origem != OrigemAlteracao::Local) return;
        try {
          // Signed out, the change is not queued at all. The check sits inside the try so that its
          // failure too is only a warning.
          if (!cloud.autenticado()) return;
          cloud.enfileirar_evento("profile.company.updated",
                                  cloud::payload_perfil_empresa(
                                      perfil_empresa::snapshot_perfil(sessao.perfil_empresa())));
        } catch (const std::exception& e) {
          aviso("Aviso: perfil da empresa aguardando sincronização Cloud: ", e);
        }
      });
  QObject::connect(&sessao, &Sessao::perfil_equipamento_alterado, &sessao,
                   [&sessao, &cloud](OrigemAlteracao origem) {
                     // The same origin rule as for the company; the payload takes the profile as
                     // the session holds it, without the snapshot step used there.
                     if (origem != OrigemAlteracao::Local) return;
                     try {
                       if (!cloud.autenticado()) return;
                       cloud.enfileirar_evento(
                           "profile.equipment.updated",
                           cloud::payload_perfil_equipamento(sessao.perfil_equipamento()));
                     } catch (const std::exception& e) {
                       aviso("Aviso: perfil da prensa aguardando sincronização Cloud: ", e);
                     }
                   });
  QObject::connect(
      &sessao, &Sessao::configuracao_alterada, &sessao, [&sessao, &cloud](OrigemAlteracao origem) {
        // The configuration has an event type of its own, so a changed setting does not resend the
        // press profile.
        if (origem != OrigemAlteracao::Local) return;
        try {
          if (!cloud.autenticado()) return;
          cloud.enfileirar_evento(
              "profile.equipment_config.updated",
              cloud::payload_configuracao_equipamento(sessao.configuracao_equipamento()));
        } catch (const std::exception& e) {
          aviso("Aviso: configuração da prensa aguardando sincronização Cloud: ", e);
        }
      });
}

void atualizar_status_cloud_home(TelaInicio* inicio, const KorvaCloudService& cloud) {
  if (!inicio || !inicio->botao_cloud()) return;
  try {
    // Status and indicator are worked out before the screen is touched, so a failure up to that
    // point leaves button, text and colour as they were.
    const cloud::IndicadorCloudHome i = cloud::indicador_cloud_home(cloud.snapshot_status());
    inicio->mostrar_status_cloud(i.botao, i.status, i.cor);
  } catch (...) {
    // A status that cannot be read leaves the last one shown.
  }
}

void ligar_publicacoes_cloud(JanelaPrincipal& janela, KorvaCloudService& cloud) {
  Sessao& sessao = janela.sessao();
  // The run's only publisher; the save hook set by the session's wiring stays as it is.
  janela.controlador_ensaio().execucao().definir_publicador(
      criar_publicador_cloud(cloud, fontes_da_janela(janela)));
  // The publisher and the save listeners get separate sets of sources that read the same session
  // and window.
  ligar_resultado_cloud(sessao, cloud, fontes_da_janela(janela));
  ligar_perfis_cloud(sessao, cloud);
  // The task is found by its name alone. If it is renamed elsewhere, no task matches and the
  // home's line loses its periodic refresh without any message.
  for (TarefaPeriodica* t : janela.tarefas())
    if (t->nome() == QLatin1String("status da nuvem"))
      t->definir_trabalho(
          [&janela, &cloud] { atualizar_status_cloud_home(janela.tela_inicio(), cloud); });
}

}  // namespace korva
