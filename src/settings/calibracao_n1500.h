#pragma once
// The records of the guided calibration of the N1500 ("ajustes_calibracao_n1500.json") and the
// rules the assistant follows: the references it proposes and accepts, the comparison points
// against the reference standard with their ISO 7500-1 class, the texts it shows, and the
// registration that appends a record and writes the new references into the equipment
// configuration. The indicator itself is calibrated on its own panel; nothing here talks to it.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "base/arquivo_json.h"
#include "press/hardware_n1500.h"
#include "settings/configuracao_equipamento.h"

namespace korva::calibracao_n1500 {

inline constexpr const char* ARQUIVO = "ajustes_calibracao_n1500.json";
inline constexpr const char* TIPO_REGISTRO = "calibracao_automatica_n1500_assistida";
inline constexpr const char* OBSERVACAO =
    "Procedimento guiado pelo KDX Korva. ACALL/ACALH e tecla P foram operados manualmente no "
    "painel do N1500.";

// The references proposed when the configuration holds none (or zero).
inline constexpr double ACALL_PADRAO = 0.0;
inline constexpr double ACALH_PADRAO = 35.0;

// Relative errors below this standard reading are meaningless: the point gets none.
inline constexpr double PADRAO_MINIMO = 1e-12;

// PASTA_DADOS()/ajustes_calibracao_n1500.json
QString caminho_registros();

// A failed registration, in the operator's words.
class ErroRegistroCalibracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  QString mensagem() const { return QString::fromUtf8(what()); }
};

// ---- references ----

// A stored reference: the number the configuration holds, `padrao` when it is missing, empty,
// not a number or zero.
double referencia_salva(const Json& config, const char* chave, double padrao);

// A typed reference: decimal comma or point, finite; nothing otherwise.
std::optional<double> ler_referencia(const QString& texto);

struct Referencias {
  double acall = ACALL_PADRAO;
  double acalh = ACALH_PADRAO;
};
// Both references read and ACALH above ACALL; otherwise the warning's text ("Referências").
struct ValidacaoReferencias {
  std::optional<Referencias> referencias;
  QString erro;
};
ValidacaoReferencias validar_referencias(const QString& acall, const QString& acalh);

// ---- texts ----

// Two decimals with a comma: references ("35,00").
QString texto_referencia(double valor);
// Three decimals with a comma: the standard and the indicator in the table ("12,340").
QString texto_carga(double valor);
// Signed, three decimals: "+0,012", "-0,020" (a rounded zero reads "+0,000").
QString texto_erro(double valor);
// Signed, three decimals and "%": "-0,150%"; "-" for none.
QString texto_erro_pct(std::optional<double> valor);

// ---- comparison points and their class ----

// The ISO 7500-1 class whose limit for the relative indication error holds |erro_pct|:
// "0,5", "1", "2", "3", or "fora de classe"; none without a relative error.
std::optional<QString> classe_iso7500(std::optional<double> erro_pct);
// Worse classes rank higher; "fora de classe" is the worst. -1 for an unknown text.
int gravidade_classe(const QString& classe);

// The relative error of a point: (n1500 - padrao) / padrao x 100, none when |padrao| < 1e-12.
std::optional<double> erro_percentual(double padrao_tf, double n1500_tf);

// {"numero","data_hora","padrao_tf","n1500_tf","erro_tf","erro_pct","classe_iso7500"}; the
// relative error and the class are null when there is none.
Json criar_ponto(int numero, const QString& data_hora, double padrao_tf, double n1500_tf);

// The worst class among the points; none when no point has one.
std::optional<QString> pior_classe(const Json& pontos);

// "Pontos: {n}  ·  Maior diferença absoluta: {maior} tf  ·  Maior diferença relativa: {pct}",
// or "Nenhuma comparação capturada." for no points.
QString resumo_verificacao(const Json& pontos);

// ---- events and the record ----

// {"evento","data_hora","pv_n1500_tf"} (the load or null), then `extras` in their order.
Json criar_evento(const QString& evento, const QString& data_hora, std::optional<double> pv_tf,
                  const Json& extras = Json::object());

// The equipment configuration's identification, capacity, input type and range, and decimal
// places (2 when missing), as the record keeps them.
Json resumo_config_equipamento(const Json& config);

struct DadosRegistro {
  QString inicio, fim;  // local ISO time to the second
  double acall_tf = ACALL_PADRAO, acalh_tf = ACALH_PADRAO;
  QString responsavel;
  QString porta;
  Json config_equipamento = Json::object();  // the configuration as loaded at the opening
  Json eventos = Json::array();
  Json verificacao = Json::array();
};
Json montar_registro(const DadosRegistro& dados);

// ---- the records file ----

// The file read as a list. A missing file gives an empty list with `existe` false; a file that
// exists but is not a readable list gives no list and says why.
struct LeituraRegistros {
  bool existe = false;
  std::optional<Json> lista;
  QString erro;
};
LeituraRegistros ler_registros(const QString& caminho = caminho_registros());

// The records file when it is there but is not a readable list.
std::optional<ArquivoIlegivel> registros_ilegiveis(const QString& caminho = caminho_registros());

// The records as a list: a missing file, or one that is not a readable list, reads as empty.
Json carregar_registros(const QString& caminho = caminho_registros());

// The worst class of the comparison points of the last record, for the configuration window.
std::optional<QString> pior_classe_ultimo_procedimento(
    const QString& caminho = caminho_registros());

struct ResultadoAnexo {
  Json registros;            // the list as written
  QString copia_preservada;  // where an unreadable file was copied to first; "" otherwise
};
// Appends `registro` and writes the whole list (2 spaces, UTF-8 as is) through a temporary file
// and an atomic replace, creating the folder. A file that exists but cannot be read as a list is
// never lost: it is first copied beside itself as "{nome}.{AAAAMMDD-HHMMSS}.corrompido" and the
// new list starts with this record; when that copy cannot be made nothing is written. Throws
// ErroRegistroCalibracao, leaving the file as it was.
ResultadoAnexo anexar_registro(const Json& registro, const QString& caminho = caminho_registros());

// The registration of a finished procedure: the record appended, then the equipment configuration
// loaded afresh with "acall", "acalh", "responsavel" and "ultima_calibracao" (the end date,
// DD/MM/YYYY) and saved keeping the link's decimal places as they are. When either step fails,
// both files are left as they were before the registration (so trying again records the
// procedure once) and ErroRegistroCalibracao carries the cause.
struct ResultadoRegistro {
  Json config_salva;
  Json registros;
  QString copia_preservada;
};
struct CaminhosRegistro {
  QString registros = caminho_registros();
  QString configuracao = configuracao_equipamento::caminho_configuracao();
  QString comunicacao = caminho_config_n1500();
};
ResultadoRegistro registrar_procedimento(const Json& registro, const QDate& data_fim,
                                         const CaminhosRegistro& caminhos = {});

// The assistant's clock (tests move it); local time.
QDateTime agora();
void definir_relogio(std::function<QDateTime()> relogio);

}  // namespace korva::calibracao_n1500
