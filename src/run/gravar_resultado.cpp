/*
 * Turns a finished run into a stored test and gathers what the caller needs to show afterwards.
 * The run's state is checked first, and a refusal returns before anything is written. Otherwise
 * the form data and the run's peaks become one record, which is stored with the curve and gives
 * the id that the later steps hang on. Those steps add the rate control, the specimen's
 * statistical data and the equipment snapshot, then read the test back to judge its document and
 * its group. The caller has to look at the refusal, the id and the error together, because a late
 * failure leaves both an id and an error.
 */
#include "run/gravar_resultado.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "base/numeros.h"
#include "base/tipos_ensaio.h"
#include "rules/blocos.h"
#include "rules/pavers.h"
#include "run/monitor_taxa.h"
#include "settings/perfil_equipamento.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/controle_taxa_documento.h"
#include "storage/gerenciamento_historico.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva {

namespace {

QString texto_erro(const std::exception& e) { return QString::fromUtf8(e.what()); }

// An absent value stays absent instead of becoming 0. The callers pass mm² with 1e4, since 1 dm²
// is 10,000 mm²: 40,000 mm² gives 4 dm².
std::optional<double> dividir(std::optional<double> v, double d) {
  if (!v) return std::nullopt;
  return *v / d;
}

// The area the stress was computed over, in dm²: the family record's when it has one, else the
// type's nominal area.
std::optional<double> area_dm2(const QString& tipo, const DadosEnsaio& d) {
  // The first family record that carries an area wins; a record present without one falls through
  // to the next test and finally to the type's table.
  if (d.paver && d.paver->area_carregamento_mm2)
    return dividir(d.paver->area_carregamento_mm2, 1e4);
  if (d.bloco && d.bloco->area_bruta_mm2) return dividir(d.bloco->area_bruta_mm2, 1e4);
  if (d.cp && d.cp->area_mm2) return dividir(d.cp->area_mm2, 1e4);
  if (const TipoEnsaio* t = tipo_ensaio(tipo.toStdString())) return t->area_dm2;
  return std::nullopt;
}

// Technical only when the group has tests and every one of them is complete.
bool grupo_tecnico(const std::vector<RegistroEnsaio>& grupo) {
  // Without this check an empty group would pass the loop untouched and count as technical.
  if (grupo.empty()) return false;
  for (const RegistroEnsaio& e : grupo) {
    const DadosEspecificos esp = banco::buscar_dados_especificos_ensaio(e);
    if (!documentos_ensaio::avaliar_completude(e, esp, true).completo) return false;
  }
  return true;
}

// The id stays unset, so a refusal can't be taken for a stored test.
SaidaGravacao recusa(RecusaGravacao r, QString titulo, QString texto,
                     MensagemGravacao::Tipo tipo = MensagemGravacao::Tipo::Aviso) {
  SaidaGravacao s;
  s.recusa = r;
  s.mensagem_recusa = MensagemGravacao{std::move(titulo), std::move(texto), tipo};
  return s;
}

}  // namespace

std::vector<PontoCurva> preparar_pontos_para_salvar(const EstadoEnsaio& estado) {
  // Pairs by index up to the shorter list, so lists of 5 times and 4 stresses give 4 points and
  // the unpaired time is dropped.
  const size_t n = std::min(estado.historico_tempo.size(), estado.historico_mpa.size());
  std::vector<PontoCurva> pontos;
  pontos.reserve(n);
  for (size_t i = 0; i < n; ++i)
    pontos.push_back({estado.historico_tempo[i], estado.historico_mpa[i]});
  return pontos;
}

// Builds the record in memory and stores nothing. The results come from the run's peaks, not from
// its last sample, which may already lie on the falling side of the curve.
RegistroSalvar montar_registro_salvar(const QString& tipo, const DadosEnsaio& d,
                                      const EstadoEnsaio& estado, const QString& status,
                                      double capacidade_prensa_tf) {
  RegistroSalvar r;
  RegistroEnsaio& e = r.ensaio;
  e.tipo_amostra = tipo;
  e.modo_ensaio = d.modo_ensaio;
  e.numero_amostra = d.numero;
  e.cliente = d.cliente;
  e.obra = d.obra;
  e.lote_traco = d.lote;
  e.numero_nf = d.numero_nf;
  e.data_moldagem = d.moldagem;
  e.data_ensaio = d.rompimento;
  // An unknown age leaves the record's own default in place.
  if (d.idade) e.idade_dias = *d.idade;
  // Empty, unreadable or 0: no specified strength.
  e.resistencia_especificada = ler_numero(d.resistencia_especificada_texto, SEM_ZERO);
  e.operador = d.operador;
  e.observacoes = d.observacoes;
  e.area_dm2 = area_dm2(tipo, d);
  e.pressao_max_bar = estado.pressao_max_bar;
  e.carga_max_tf = estado.carga_maxima_tf;
  e.forca_max_kn = estado.carga_maxima_kn;
  e.resistencia_mpa = estado.resistencia_maxima_mpa;
  e.status = status;
  e.capacidade_prensa_tf = capacidade_prensa_tf;
  e.taxa_media_mpa_s = estado.taxa.taxa_media_mpa_s;
  e.percentual_tempo_faixa = estado.taxa.percentual_tempo_faixa;
  // The three reference fields are filled together or not at all, so a minimum never appears
  // without its maximum and source.
  if (const std::optional<FaixaTaxa> faixa = obter_faixa_taxa(tipo, d)) {
    e.taxa_min_referencia = faixa->min;
    e.taxa_max_referencia = faixa->max;
    e.referencia_taxa = faixa->referencia;
  }

  // Works on a copy because the base stress has to follow this run's peak load and the plate
  // diameter, while the form's data stays as entered.
  if (d.paver) {
    DadosPaver p = *d.paver;
    p.tensao_base_mpa =
        pavers::resistencia_base_mpa(estado.carga_maxima_tf, p.diametro_placa_mm).valor;
    r.especificos.paver = std::move(p);
  }
  if (d.bloco)
    r.especificos.bloco = blocos::reavaliar_umidade(*d.bloco, estado.resistencia_maxima_mpa);
  if (d.cp) r.especificos.cp = *d.cp;
  return r;
}

SaidaGravacao gravar_resultado_ensaio(const QString& tipo, const DadosEnsaio& modelo,
                                      const EstadoEnsaio& estado, const QString& status,
                                      double capacidade) {
  using Tipo = MensagemGravacao::Tipo;
  // Tested before the other refusals, so an invalidated run gets this message even when it also
  // has no load.
  if (estado.ensaio_invalidado) {
    return recusa(RecusaGravacao::Invalidado, QStringLiteral("Ensaio inválido"),
                  QStringLiteral("Este ensaio não pode ser salvo porque a comunicação com o N1500 "
                                 "foi interrompida durante a aquisição.\n\nInicie um novo ensaio "
                                 "após restabelecer a comunicação."),
                  Tipo::Erro);
  }
  if (estado.ensaio_salvo) {
    return recusa(RecusaGravacao::JaSalvo, QStringLiteral("Salvar ensaio"),
                  QStringLiteral("Este ensaio já foi salvo."), Tipo::Informacao);
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative peaks: NaN
  // > 0.0 is false.
  if (!(estado.carga_maxima_tf > 0.0)) {
    return recusa(RecusaGravacao::SemResultado, QStringLiteral("Salvar ensaio"),
                  QStringLiteral("Nenhum resultado válido foi registrado."));
  }

  SaidaGravacao s;
  // An exception before the id is set reports an error with nothing to mark as saved; one after it
  // reports an error beside a valid id.
  try {
    // Checked ahead of the insert, so a rejected specimen leaves no test row behind.
    if (modelo.controle_estatistico) {
      const auto [aceito, mensagem] = controle_cp::validar_novo_cp_exemplar(
          modelo.exemplar, modelo.cliente, modelo.obra, modelo.lote, tipo, modelo.moldagem,
          modelo.rompimento, modelo.tipo_amostragem, modelo.condicao_preparo);
      if (!aceito)
        return recusa(RecusaGravacao::Exemplar, QStringLiteral("Exemplar do concreto"), mensagem);
    }

    const RegistroSalvar registro =
        montar_registro_salvar(tipo, modelo, estado, status, capacidade);
    // Not const, because the same points are moved into the result once they have been stored.
    std::vector<PontoCurva> pontos = preparar_pontos_para_salvar(estado);
    const long long id = banco::salvar_ensaio(registro, pontos);
    // Stored: whatever fails below, the caller marks the run saved.
    s.id = id;

    // Has no guard of its own: if it throws, the remaining steps are skipped and the outer handler
    // reports it.
    controle_taxa_documento::registrar_controle_taxa(id, true);

    // Guarded separately, so a failure here becomes a warning and the steps below still run.
    if (modelo.controle_estatistico) {
      try {
        controle_cp::registrar_exemplar(id, modelo.exemplar, modelo.tipo_amostragem,
                                        modelo.condicao_preparo);
      } catch (const std::exception& e) {
        s.avisos.push_back({QStringLiteral("Exemplar do concreto"),
                            QStringLiteral("O ensaio foi salvo, mas não foi possível registrar "
                                           "os dados do controle estatístico.\n\nErro: %1")
                                .arg(texto_erro(e)),
                            Tipo::Aviso});
      }
    }

    // Turns true only after the snapshot call returns. With no configured profile, or after a
    // failure, the equipment stays an empty object.
    bool rastreado = false;
    Json equipamento = Json::object();
    const Json perfil = carregar_perfil();
    if (perfil_configurado(perfil)) {
      try {
        equipamento = rastreabilidade_equipamento::registrar_snapshot_ensaio(id, perfil);
        rastreado = true;
      } catch (const std::exception& e) {
        s.linhas << QStringLiteral("Aviso: ensaio salvo, mas o snapshot do equipamento falhou: %1")
                        .arg(texto_erro(e));
      }
    }

    // The document and group are judged from the row as stored, not from the form, so they agree
    // with what a later reading of the history would find.
    const std::optional<RegistroEnsaio> salvo = banco::buscar_ensaio(id);
    if (!salvo) throw std::runtime_error("o ensaio gravado não foi encontrado no banco de dados");
    DadosEspecificos especificos = banco::buscar_dados_especificos_ensaio(*salvo);
    s.documento = documentos_ensaio::avaliar_completude(*salvo, especificos, true);
    const long long n_pontos = banco::contar_pontos_ensaio(id);

    const std::vector<RegistroEnsaio> grupo = gerenciamento_historico::filtrar_ativos(
        banco::buscar_mesmo_grupo(salvo->cliente, salvo->obra, salvo->lote_traco,
                                  salvo->tipo_amostra, salvo->data_ensaio, salvo->modo_ensaio));
    s.grupo_tecnico = grupo_tecnico(grupo);
    s.ensaios_no_grupo = int(grupo.size());

    DadosResumoSalvo& dr = s.resumo;
    dr.id = id;
    dr.capacidade_prensa_tf = capacidade;
    dr.taxa_media_mpa_s = estado.taxa.taxa_media_mpa_s;
    dr.percentual_tempo_faixa = estado.taxa.percentual_tempo_faixa;
    dr.titulo_documento = s.documento.titulo;
    dr.pontos = n_pontos;
    dr.rastreabilidade_vinculada = rastreado;
    dr.ensaios_no_grupo = s.ensaios_no_grupo;

    EnsaioSalvo& ev = s.ensaio;
    ev.id = id;
    ev.dados = modelo;
    ev.ensaio = *salvo;
    // Moved only now, since the completeness check above still needed these values.
    ev.especificos = std::move(especificos);
    ev.pontos = std::move(pontos);
    ev.equipamento = std::move(equipamento);
    ev.id_ensaio_cloud = estado.id_ensaio_cloud;
  } catch (const std::exception& e) {
    // Fields filled before the exception are kept, so the output may be partial.
    s.erro = texto_erro(e);
  }
  return s;
}

}  // namespace korva
