#pragma once
// What outlives a screen: the current test, the equipment profile and configuration, the capacity
// in use and what the program shows of the press, the issuing company, and the news of a saved
// test. Changes come
// in through the `aplicar_*` operations (from the windows here, later from the cloud too), the
// rules that tie them together live here, and everyone who shows or publishes them listens.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/arquivo_json.h"
#include "base/dados_ensaio.h"
#include "base/registro_ensaio.h"
#include "run/controlador_ensaio.h"
#include "run/gravar_resultado.h"
#include "settings/equipamento.h"

namespace korva {

// Where a change came from: a cloud change is not sent back to the cloud.
enum class OrigemAlteracao { Local, Nuvem };

class Sessao : public QObject {
  Q_OBJECT
 public:
  using OuvinteEnsaioSalvo = std::function<void(EnsaioSalvo&)>;

  explicit Sessao(QObject* parent = nullptr);

  // The current test: its record, run, rate monitor and automatic start. The shell makes it once
  // (it knows the acquisition) and hands it over before anything reads it.
  void definir_controlador(std::unique_ptr<ControladorEnsaio> controlador) {
    controlador_ = std::move(controlador);
  }
  ControladorEnsaio& controlador() const { return *controlador_; }
  const DadosEnsaio& ensaio_atual() const { return controlador_->dados_ensaio(); }

  const Json& perfil_equipamento() const { return perfil_equipamento_; }
  const Json& configuracao_equipamento() const { return configuracao_; }
  const Json& perfil_empresa() const { return perfil_empresa_; }
  const ResumoEquipamento& equipamento() const { return equipamento_; }
  // The press capacity in use: the profile's or the configuration's, the form's choice once a
  // test is prepared.
  double capacidade_prensa_tf() const { return capacidade_tf_; }
  void definir_capacidade_prensa_tf(double tf) { capacidade_tf_ = tf; }

  // Reads the equipment profile and configuration again (the configuration file is created on
  // the first start) and the company profile.
  void recarregar();
  // Makes a profile current (absent or empty: the stored one). A configured profile names the
  // press in the configuration too: its capacity and identification, saved when the file allows.
  void aplicar_perfil_equipamento(const Json& novo, OrigemAlteracao origem);
  // Makes a configuration current (absent or empty: the file's). The capacity and name still
  // follow the profile when it names the press.
  void aplicar_configuracao_equipamento(const Json& nova, OrigemAlteracao origem);
  // Makes `novo` (the stored profile when empty) the issuing company.
  void aplicar_perfil_empresa(const Json& novo, OrigemAlteracao origem);

  // "SALVAR": the finished run is written with the capacity in use and, once stored and read
  // back, every listener of `ensaio_salvo` hears it; their warnings join the outcome's.
  SaidaGravacao salvar_ensaio(const QString& tipo, const DadosEnsaio& dados,
                              const EstadoEnsaio& estado, const QString& status);
  // A test was stored: every listener hears it, in the order they joined. A listener that throws
  // leaves `aviso` (with %1 for the reason) among the test's warnings; the others still run.
  void ouvir_ensaio_salvo(QString aviso, OuvinteEnsaioSalvo ouvinte);
  void anunciar_ensaio_salvo(EnsaioSalvo& ensaio);
  // The history's list is behind the database (a save here): it reads again when next opened.
  void marcar_historico_desatualizado() { historico_desatualizado_ = true; }
  // True once after a mark: the history reads it and reloads.
  bool tomar_historico_desatualizado() { return std::exchange(historico_desatualizado_, false); }
  // The schedule changed (a sample marked done, here or elsewhere).
  void anunciar_agenda_alterada() { Q_EMIT agenda_alterada(); }

 Q_SIGNALS:
  // The press summary, the capacity in use or the decimal places may have changed.
  void equipamento_alterado(korva::OrigemAlteracao origem);
  // The equipment configuration was applied (after equipamento_alterado).
  void configuracao_alterada(korva::OrigemAlteracao origem);
  // The equipment profile was applied (after equipamento_alterado).
  void perfil_equipamento_alterado(korva::OrigemAlteracao origem);
  void empresa_alterada(korva::OrigemAlteracao origem);
  void agenda_alterada();

 private:
  void resumir();

  struct Ouvinte {
    QString aviso;
    OuvinteEnsaioSalvo f;
  };
  Json perfil_equipamento_;
  Json configuracao_;
  Json perfil_empresa_;
  ResumoEquipamento equipamento_;
  double capacidade_tf_ = 100.0;
  std::unique_ptr<ControladorEnsaio> controlador_;
  std::vector<Ouvinte> ouvintes_salvo_;
  bool historico_desatualizado_ = false;
};

}  // namespace korva
