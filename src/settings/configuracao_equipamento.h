#pragma once
// The local mirror of the N1500's front-panel parameters ("configuracao_equipamento.json"). The
// program cannot program the indicator; the operator keeps this file equal to the panel. Of its
// values the decimal places matter to the acquisition: they decide how the raw register becomes tf.
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "base/arquivo_json.h"
#include "base/data_hora.h"
#include "press/hardware_n1500.h"

namespace korva::configuracao_equipamento {

inline constexpr const char* ARQUIVO = "configuracao_equipamento.json";

// The fifteen keys with their defaults, in the file's order.
const Json& CONFIG_PADRAO();

// The texts offered for "f_func", in the window's order.
const QStringList& OPCOES_F_FUNC();

// The upper input range the maker suggests for a capacity (tf); none for 150 and 200 tf.
std::optional<double> sugestao_in_kil(int capacidade_tf);

QString caminho_configuracao();

// A failed write, in the operator's words.
class ErroConfiguracao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The defaults overwritten by every key of the file; nothing is validated. A missing file is
// created with the defaults first, its decimal places taken from the link settings when they hold
// a valid count (so a lab whose indicator shows one decimal keeps reading it right); the link file
// itself is not touched. An unreadable file, or one that is not an object, gives the defaults and
// is left as it is.
Json carregar_configuracao(const QString& caminho = caminho_configuracao(),
                           const QString& caminho_comunicacao = caminho_config_n1500());
// The same, and whether the file exists but could not be read (then nothing may write over it
// unasked).
Carregado<Json> ler_configuracao(const QString& caminho = caminho_configuracao(),
                                 const QString& caminho_comunicacao = caminho_config_n1500());

// Who writes the file: only the configuration window's own save may change the decimal places of
// the link settings; the calibration assistant, the equipment profile and the cloud rewrite the
// file with the decimals it already had and must not move the acquisition's scale.
enum class CasasNaComunicacao { Manter, Copiar };

// Writes the defaults overwritten by `config`, "casas_decimais" as a whole number clamped to 0..3,
// "ultima_alteracao" = now (DD/MM/YYYY HH:MM:SS), indented by four spaces through a temporary file
// and an atomic replace. With `Copiar`, then copies the decimal places into the link settings when
// that file exists (its failure is ignored). Returns the record written; throws ErroConfiguracao
// when the file cannot be written, and when it exists but cannot be read: the laboratory's
// parameters in it are never replaced by a writer that started from the defaults.
Json salvar_configuracao(const Json& config, CasasNaComunicacao casas,
                         const QString& caminho = caminho_configuracao(),
                         const QString& caminho_comunicacao = caminho_config_n1500());

// The configuration window's save after the operator was told the file cannot be read and
// confirmed: the original is first kept beside itself as "{arquivo}.{AAAAMMDD-HHMMSS}.corrompido"
// (nothing is written when that copy cannot be made), then `config` is saved as
// salvar_configuracao does. A readable or missing file is simply saved. Throws ErroConfiguracao.
struct ResultadoSubstituicao {
  Json gravado;
  QString copia;  // where the original was kept; "" when there was nothing to keep
};
ResultadoSubstituicao substituir_configuracao(
    const Json& config, CasasNaComunicacao casas, const QString& caminho = caminho_configuracao(),
    const QString& caminho_comunicacao = caminho_config_n1500());

// "O arquivo configuracao_equipamento.json não pôde ser lido: {causa}. Salvar substituirá o
// arquivo; uma cópia do original será mantida."
QString pergunta_substituir(const ArquivoIlegivel& ilegivel);

// The link settings' "casas_decimais" set to `casas` (a JSON integer), every other key kept; only
// when the file exists and holds an object. Returns whether it was written.
bool sincronizar_casas_comunicacao(int casas,
                                   const QString& caminho_comunicacao = caminho_config_n1500());

// "PRENSA KDX  |  100 tf  |  IN.HI: 110,00 tf  |  4–20 mA  |  DP.POS: 0,00" (new-test form).
QString resumo_configuracao(const Json& config);
// "PRENSA KDX   |   100 tf   |   IN.HI 110,00 tf   |   4–20 mA   |   DP.POS 0,00" (home card).
QString resumo_configuracao_home(const Json& config);

// The decimal places of a record: a whole number 0..3, 2 when not a number.
int casas_decimais(const Json& config);
// 0 → "0", 1 → "0,0", 2 → "0,00", 3 → "0,000".
QString mascara_casas(int casas);
// The characters after the first comma, 0..3; no comma → 0.
int casas_da_mascara(const QString& mascara);
// A number typed with a decimal comma or point; nothing for empty or unreadable text.
std::optional<double> numero_de_texto(const QString& texto);
// `valor` with `casas` decimals and a decimal comma; "" when it is not a number.
QString texto_de_numero(const Json& valor, int casas);

// The clock of "ultima_alteracao" (tests move it).
void definir_relogio(std::function<QDateTime()> relogio);

}  // namespace korva::configuracao_equipamento
