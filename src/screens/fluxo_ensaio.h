#pragma once
// The new-test form's logic without widgets: the lists it offers, the checks that run when the
// operator continues (`continuar_novo_ensaio`: their fixed order, the texts the operator reads,
// the family sections' collection), the test record built from the form's plain values, the
// identification line of the test screen, the date mask, the age from the two dates and the next
// sample number of a similar test.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "base/dados_ensaio.h"
#include "base/familia_tipo.h"
#include "base/numeros.h"
#include "rules/blocos.h"
#include "rules/controle_cp.h"
#include "rules/corpos_prova.h"
#include "rules/pavers.h"

namespace korva {

// Press capacities offered when no equipment profile fixes the capacity.
inline const QStringList CAPACIDADES_PRENSA{QStringLiteral("70 tf"), QStringLiteral("100 tf"),
                                            QStringLiteral("150 tf"), QStringLiteral("200 tf")};

inline const QString MODO_RAPIDO = QStringLiteral("rapido");
inline const QString MODO_AVANCADO = QStringLiteral("avancado");

// The categories in the form's order ("Corpo de prova", "Piso intertravado", "Bloco") and the
// types of one category in the order of the test types.
QStringList categorias_ensaio();
QStringList tipos_da_categoria(const QString& categoria);
// The category of a type (empty for an unknown type).
QString categoria_do_tipo(const QString& tipo);

// The form as the operator left it: texts as typed (trimmed when the record is built), the
// selections and the boxes.
struct FormularioNovoEnsaio {
  QString tipo;  // empty: no type chosen
  QString modo;  // "rapido", "avancado" or empty
  QString numero;
  QString cliente;
  QString obra;
  QString lote;
  QString numero_nf;
  QString moldagem;
  QString rompimento;
  QString resistencia_especificada;
  QString operador;
  QString observacoes;
  bool controle_estatistico = false;
  QString exemplar;
  QString tipo_amostragem;
  QString condicao_preparo;
  bool mostrar_taxa_carregamento = true;
};

// The form's own fields a warning can be about. The family sections' fields have their keys in
// the rules that collect them (`CampoSecao`).
enum class CampoFormulario {
  Tipo,
  Modo,
  Numero,
  Cliente,
  Obra,
  Lote,
  Moldagem,
  Rompimento,
  Operador,
  ResistenciaEspecificada,
  Exemplar,
  TipoAmostragem,
  CondicaoPreparo,
};
// Every key, in the form's order.
inline constexpr CampoFormulario CAMPOS_FORMULARIO[] = {
    CampoFormulario::Tipo,           CampoFormulario::Modo,
    CampoFormulario::Numero,         CampoFormulario::Cliente,
    CampoFormulario::Obra,           CampoFormulario::Lote,
    CampoFormulario::Moldagem,       CampoFormulario::Rompimento,
    CampoFormulario::Operador,       CampoFormulario::ResistenciaEspecificada,
    CampoFormulario::Exemplar,       CampoFormulario::TipoAmostragem,
    CampoFormulario::CondicaoPreparo};

// A field of one of the family sections (cylinder, masonry block, paving block).
using CampoSecao = std::variant<CampoCp, CampoBloco, pavers::CampoPaver>;

// A warning (or, for `pergunta`, a yes/no question) shown over the main window.
struct AvisoFormulario {
  QString titulo;
  QString texto;
  bool pergunta = false;
  // The fields the warning is about, in the order it names them; the form marks them. Those of
  // the family section come apart, in `campos_secao`.
  std::vector<CampoFormulario> campos{};
  std::vector<CampoSecao> campos_secao{};
  bool operator==(const AvisoFormulario&) const = default;
};

// The advanced test's identification fields left empty, in the order the warning lists them
// ("cliente", "obra", "lote / traço", "data de moldagem / fabricação", "data do ensaio",
// "operador").
QStringList campos_avancados_pendentes(const FormularioNovoEnsaio& f);

// Checks 1 to 5 (type, mode, sample number, advanced identification, advanced dates): the first
// that fails with the fields it is about, or nothing.
std::optional<AvisoFormulario> verificar_cadastro(const FormularioNovoEnsaio& f);
// Check 6: the family section's collection failed with these messages, about these fields.
AvisoFormulario aviso_coleta_familia(const QString& tipo, const QStringList& mensagens,
                                     std::vector<CampoSecao> campos_secao = {},
                                     std::vector<CampoFormulario> campos = {});
// Check 6 of a paving block whose dimensions do not conform: the question to go on.
AvisoFormulario pergunta_nao_conformidade(const QString& observacao_dimensional);
// Checks 7 to 10 (exemplar, sampling, preparation condition, block strength), with the field each
// is about.
std::optional<AvisoFormulario> verificar_controle_e_resistencia(const FormularioNovoEnsaio& f);

// A date typed in the form: day/month/four-digit year (one or two digits for day and month),
// trimmed; absent when it cannot be read or does not exist.
std::optional<QDate> ler_data_formulario(const QString& texto);

// Whole days from the casting date to the test date (both day/month/four-digit year); absent
// when either cannot be read or the test date comes first.
std::optional<int> calcular_idade(const QString& moldagem, const QString& rompimento);

// The question asked before a cylinder is tested outside the age tolerance of its planned age
// (the scheduled sample's planned age when there is one, else the age of the form's two dates),
// counted from the moulding day (the form holds no hour) to `momento`. Nothing when the type is
// not a cylinder, the moulding cannot be read, the age has no tolerance or the moment is inside.
std::optional<AvisoFormulario> pergunta_idade_fora_tolerancia(const FormularioNovoEnsaio& f,
                                                              std::optional<int> idade_programada,
                                                              const QDateTime& momento);

// The capacity of this test: a configured equipment profile's own (100 when it has none), else
// the number of the "CAPACIDADE NOMINAL" choice ("150 tf" -> 150; 100 when unreadable).
double capacidade_prensa_ensaio(bool perfil_configurado, std::optional<double> capacidade_perfil,
                                const QString& escolha);
// "{capacidade} tf" with the capacity truncated to whole tonnes.
QString texto_capacidade(double capacidade_tf);

// The family record that the advanced sections collected (at most one is set).
struct RegistrosFamilia {
  std::optional<DadosCp> cp;
  std::optional<DadosBloco> bloco;
  std::optional<DadosPaver> paver;
};

// The test record from the form (texts trimmed), the capacity, the age, the scheduled sample and
// the family record. The specified strength is the paver's applicable minimum for an advanced
// paving block, otherwise the number typed (absent when empty or unreadable); its text is kept as
// typed beside it.
DadosEnsaio montar_dados_ensaio(const FormularioNovoEnsaio& f, double capacidade_tf,
                                std::optional<int> idade,
                                std::optional<long long> amostra_programada_id,
                                const RegistrosFamilia& familia);

// What the family sections hold when the operator continues; only the advanced test's family is
// collected.
struct SecoesFamilia {
  pavers::EntradaPaver paver;
  CamposBloco bloco;
  CamposCp cp;  // its exemplar comes from the form, and only with statistical control
};

// Everything "CONTINUAR PARA O ENSAIO" works from.
struct PedidoNovoEnsaio {
  FormularioNovoEnsaio formulario;
  SecoesFamilia secoes;
  bool perfil_configurado = false;
  std::optional<double> capacidade_perfil_tf;
  QString capacidade_escolhida;  // the "CAPACIDADE NOMINAL" choice
  std::optional<long long> amostra_programada_id;
  // The operator already said yes to the paving block's dimensional question.
  bool nao_conformidade_aceita = false;
  // The scheduled sample's planned age, and the moment the test would start (an invalid moment
  // skips the age check).
  std::optional<int> idade_programada;
  QDateTime momento_ensaio;
  // The operator already said yes to testing outside the age tolerance.
  bool idade_fora_aceita = false;
};

// Either what to show (a warning, or the dimensional question when `pergunta` is set) or the
// record of the test to start.
// The yes/no questions of continuing, each asked at most once per attempt.
enum class PerguntaNovoEnsaio { Nenhuma, NaoConformidade, IdadeForaTolerancia };

struct ResultadoNovoEnsaio {
  std::optional<AvisoFormulario> aviso;
  std::optional<DadosEnsaio> dados;
  PerguntaNovoEnsaio pergunta = PerguntaNovoEnsaio::Nenhuma;  // which question `aviso` asks
};

// The operator said yes to that question: continuing again goes past it.
void aceitar_pergunta(PedidoNovoEnsaio& pedido, PerguntaNovoEnsaio pergunta);

// The form's checks in their fixed order: 1 to 5 (`verificar_cadastro`), 6 the advanced test's
// family collection (a paving block with non-conforming dimensions asks first, unless already
// accepted), 7 to 10 (`verificar_controle_e_resistencia`), then the age tolerance question
// (unless already accepted); then the record with the test's capacity and age.
ResultadoNovoEnsaio continuar_novo_ensaio(const PedidoNovoEnsaio& pedido);

// The test screen's sample line for a record.
QString linha_identificacao_ensaio(const DadosEnsaio& d);

// Texts of the form's status lines.
QString texto_linha_tipo(const QString& tipo, const QString& texto_area);
QString texto_linha_modo(const QString& modo);
// The area text of the selected type; `area_placa_dm2` is the plate area for the plate diameter
// field (used only for the paving block).
QString texto_area_tipo(const QString& tipo, bool avancado, double area_placa_dm2);

// The date mask: only digits, at most eight, slashes after the day and the month.
QString mascara_data(const QString& texto);
struct EdicaoMascara {
  QString texto;
  int cursor = 0;
};
// What a key release does to a date field: the new text and cursor, or nothing when the text is
// already masked.
std::optional<EdicaoMascara> formatar_data_digitada(const QString& texto, int cursor);

// The sample number of the next similar test: trailing digits plus one keeping their width
// (CP-001 -> CP-002, 099 -> 100, A9 -> A10), "-2" appended to a text without them, "2" for none.
QString numero_amostra_subsequente(const QString& numero);

// A number of a record written back into a form field: the shortest text that reads back as the
// same number, with a decimal comma and at least one decimal (35.0 -> "35,0", 100.2 -> "100,2").
QString texto_numero_formulario(std::optional<double> valor);

}  // namespace korva
