#include "run/salvar_resultado.h"

#include <cstdio>
#include <exception>

#include "base/formato.h"
#include "base/numeros.h"
#include "base/tipos_ensaio.h"
#include "rules/blocos.h"
#include "rules/documentos_ensaio.h"
#include "rules/pavers.h"
#include "run/controlador_ensaio.h"
#include "run/monitor_taxa.h"
#include "settings/perfil_equipamento.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/controle_taxa_documento.h"
#include "storage/gerenciamento_historico.h"
#include "storage/rastreabilidade_equipamento.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

QString texto_erro(const std::exception& e) { return QString::fromUtf8(e.what()); }

void escrever(const GanchosSalvar& g, const QString& linha) {
  if (g.escrever_linha) {
    g.escrever_linha(linha);
    return;
  }
  std::fputs(linha.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::optional<double> dividir(std::optional<double> v, double d) {
  if (!v) return std::nullopt;
  return *v / d;
}

// The area the stress was computed over, in dm²: the family record's when it has one, else the
// type's nominal area.
std::optional<double> area_dm2(const QString& tipo, const DadosEnsaio& d) {
  if (d.paver && d.paver->area_carregamento_mm2) return dividir(d.paver->area_carregamento_mm2, 1e4);
  if (d.bloco && d.bloco->area_bruta_mm2) return dividir(d.bloco->area_bruta_mm2, 1e4);
  if (d.cp && d.cp->area_mm2) return dividir(d.cp->area_mm2, 1e4);
  if (const TipoEnsaio* t = tipo_ensaio(tipo.toStdString())) return t->area_dm2;
  return std::nullopt;
}

// Technical only when the group has tests and every one of them is complete.
bool grupo_tecnico(const std::vector<RegistroEnsaio>& grupo) {
  if (grupo.empty()) return false;
  for (const RegistroEnsaio& e : grupo) {
    const DadosEspecificos esp = banco::buscar_dados_especificos_ensaio(e);
    if (!documentos_ensaio::avaliar_completude(e, esp, true).completo) return false;
  }
  return true;
}

}  // namespace

std::vector<PontoCurva> preparar_pontos_para_salvar(const EstadoEnsaio& estado) {
  const size_t n = std::min(estado.historico_tempo.size(), estado.historico_mpa.size());
  std::vector<PontoCurva> pontos;
  pontos.reserve(n);
  for (size_t i = 0; i < n; ++i)
    pontos.push_back({estado.historico_tempo[i], estado.historico_mpa[i]});
  return pontos;
}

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
  if (const std::optional<FaixaTaxa> faixa = obter_faixa_taxa(tipo, d)) {
    e.taxa_min_referencia = faixa->min;
    e.taxa_max_referencia = faixa->max;
    e.referencia_taxa = faixa->referencia;
  }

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

QString montar_resumo_salvo(const DadosResumoSalvo& d) {
  QStringList l;
  l << QStringLiteral("Resultado salvo com sucesso!") << QString()
    << QStringLiteral("ID do ensaio: %1").arg(d.id) << QString()
    << QStringLiteral("Prensa: %1 tf").arg(formatar_ponto(d.capacidade_prensa_tf, 0))
    << QStringLiteral("Taxa média: %1 MPa/s").arg(formatar_ponto(d.taxa_media_mpa_s, 2))
    << QStringLiteral("Tempo dentro da faixa: %1%").arg(formatar_ponto(d.percentual_tempo_faixa, 1))
    << QStringLiteral("Documento: %1").arg(titulo_capitalizado(d.titulo_documento))
    << QStringLiteral("Pontos da curva salvos: %1").arg(d.pontos)
    << QStringLiteral("Rastreabilidade da prensa: %1")
           .arg(d.rastreabilidade_vinculada ? QStringLiteral("vinculada")
                                            : QStringLiteral("não vinculada"));
  if (d.agenda == VinculoAgenda::Vinculada)
    l << QStringLiteral("Agenda de amostras: marcada como REALIZADA");
  else if (d.agenda == VinculoAgenda::Falhou)
    l << QStringLiteral("Agenda de amostras: vínculo pendente de revisão");
  if (d.ensaios_no_grupo > 1) {
    l << QString()
      << QStringLiteral("Foram encontrados %1 ensaios compatíveis para laudo conjunto.")
             .arg(d.ensaios_no_grupo);
  }
  return l.join(QLatin1Char('\n'));
}

ResultadoSalvar salvar_resultado_ensaio(ControladorEnsaio& controlador, const GanchosSalvar& g) {
  ResultadoSalvar resultado;
  ExecucaoEnsaio& execucao = controlador.execucao();
  const EstadoEnsaio& estado = execucao.estado();

  if (estado.ensaio_invalidado) {
    avisar(g.pai, QStringLiteral("Ensaio inválido"),
           QStringLiteral("Este ensaio não pode ser salvo porque a comunicação com o N1500 foi "
                          "interrompida durante a aquisição.\n\nInicie um novo ensaio após "
                          "restabelecer a comunicação."),
           TipoDialogo::Erro);
    execucao.desabilitar_salvar();
    return resultado;
  }
  if (estado.ensaio_salvo) {
    avisar(g.pai, QStringLiteral("Salvar ensaio"), QStringLiteral("Este ensaio já foi salvo."),
           TipoDialogo::Informacao);
    return resultado;
  }
  if (!(estado.carga_maxima_tf > 0.0)) {
    avisar(g.pai, QStringLiteral("Salvar ensaio"),
           QStringLiteral("Nenhum resultado válido foi registrado."));
    return resultado;
  }

  const QString tipo = execucao.tipo_selecionado();
  const DadosEnsaio modelo = execucao.dados_ensaio();  // the similar test's model
  const double capacidade =
      g.capacidade_prensa_tf ? g.capacidade_prensa_tf() : modelo.capacidade_prensa_tf;
  const RegistroSalvar registro =
      montar_registro_salvar(tipo, modelo, estado, execucao.vista().status.texto, capacidade);
  const std::vector<PontoCurva> pontos = preparar_pontos_para_salvar(estado);

  const auto erro_ao_salvar = [&](const QString& erro) {
    avisar(g.pai, QStringLiteral("Erro ao salvar"),
           QStringLiteral("Não foi possível salvar o ensaio.\n\nErro: %1").arg(erro),
           TipoDialogo::Erro);
  };

  try {
    if (modelo.controle_estatistico) {
      const auto [aceito, mensagem] = controle_cp::validar_novo_cp_exemplar(
          modelo.exemplar, modelo.cliente, modelo.obra, modelo.lote, tipo, modelo.moldagem,
          modelo.rompimento, modelo.tipo_amostragem, modelo.condicao_preparo);
      if (!aceito) {
        avisar(g.pai, QStringLiteral("Exemplar do concreto"), mensagem);
        return resultado;
      }
    }

    const long long id = banco::salvar_ensaio(registro, pontos);
    resultado.id = id;
    // Stored: from here on a second press must never store it again, whatever fails below.
    controlador.marcar_salvo(id);

    controle_taxa_documento::registrar_controle_taxa(id, true);

    if (modelo.controle_estatistico) {
      try {
        controle_cp::registrar_exemplar(id, modelo.exemplar, modelo.tipo_amostragem,
                                        modelo.condicao_preparo);
      } catch (const std::exception& e) {
        avisar(g.pai, QStringLiteral("Exemplar do concreto"),
               QStringLiteral("O ensaio foi salvo, mas não foi possível registrar os dados do "
                              "controle estatístico.\n\nErro: %1")
                   .arg(texto_erro(e)));
      }
    }

    VinculoAgenda agenda = VinculoAgenda::Nenhum;
    if (modelo.amostra_programada_id && g.marcar_realizada) {
      try {
        g.marcar_realizada(*modelo.amostra_programada_id, id);
        agenda = VinculoAgenda::Vinculada;
        if (g.atualizar_resumo_agenda_home) g.atualizar_resumo_agenda_home();
      } catch (const std::exception& e) {
        agenda = VinculoAgenda::Falhou;
        escrever(g, QStringLiteral("Aviso: ensaio salvo, mas o vínculo com a agenda falhou: %1")
                        .arg(texto_erro(e)));
      }
    }

    bool rastreado = false;
    Json equipamento = Json::object();
    const Json perfil = carregar_perfil();
    if (perfil_configurado(perfil)) {
      try {
        equipamento = rastreabilidade_equipamento::registrar_snapshot_ensaio(id, perfil);
        rastreado = true;
      } catch (const std::exception& e) {
        escrever(g, QStringLiteral("Aviso: ensaio salvo, mas o snapshot do equipamento falhou: %1")
                        .arg(texto_erro(e)));
      }
    }

    const std::optional<RegistroEnsaio> salvo = banco::buscar_ensaio(id);
    if (!salvo) throw std::runtime_error("o ensaio gravado não foi encontrado no banco de dados");
    const DadosEspecificos especificos = banco::buscar_dados_especificos_ensaio(*salvo);
    const documentos_ensaio::ClassificacaoDocumento doc =
        documentos_ensaio::avaliar_completude(*salvo, especificos, true);

    std::optional<QString> caminho_pdf;
    if (g.gerar_laudo_individual) {
      try {
        caminho_pdf = g.gerar_laudo_individual(id);
      } catch (const std::exception& e) {
        // Nothing makes the PDF later on its own: the operator issues it again from the test
        // screen or the history, and the cloud gets the result without it.
        escrever(g, QStringLiteral("Aviso: ensaio salvo, mas o PDF do laudo não foi gerado; "
                                   "emita-o novamente pelo histórico: %1")
                        .arg(texto_erro(e)));
      }
    }
    if (g.enfileirar_resultado) {
      try {
        g.enfileirar_resultado(ResultadoSalvoCloud{estado.id_ensaio_cloud, id, *salvo,
                                                   especificos, pontos, equipamento,
                                                   caminho_pdf});
      } catch (const std::exception& e) {
        escrever(g, QStringLiteral("Aviso: ensaio salvo localmente; sincronizacao Cloud "
                                   "pendente: %1")
                        .arg(texto_erro(e)));
      }
    }
    if (g.encerrar_ao_vivo) g.encerrar_ao_vivo();

    execucao.definir_status_painel(execucao.vista().status,
                                   QStringLiteral("Ensaio salvo com sucesso - ID %1").arg(id));
    const long long n_pontos = banco::contar_pontos_ensaio(id);

    const std::vector<RegistroEnsaio> grupo = gerenciamento_historico::filtrar_ativos(
        banco::buscar_mesmo_grupo(salvo->cliente, salvo->obra, salvo->lote_traco,
                                  salvo->tipo_amostra, salvo->data_ensaio, salvo->modo_ensaio));
    const bool tecnico = grupo_tecnico(grupo);
    const int n_grupo = int(grupo.size());
    const QString base_grupo =
        tecnico ? QStringLiteral("LAUDO TÉCNICO DO GRUPO") : QStringLiteral("RELATÓRIO DO GRUPO");
    execucao.definir_relatorios_salvos(
        doc.completo ? QStringLiteral("LAUDO TÉCNICO") : QStringLiteral("RELATÓRIO DE ENSAIO"),
        n_grupo > 1 ? QStringLiteral("%1 (%2)").arg(base_grupo).arg(n_grupo) : base_grupo,
        n_grupo > 1);

    DadosResumoSalvo dr;
    dr.id = id;
    dr.capacidade_prensa_tf = capacidade;
    dr.taxa_media_mpa_s = estado.taxa.taxa_media_mpa_s;
    dr.percentual_tempo_faixa = estado.taxa.percentual_tempo_faixa;
    dr.titulo_documento = doc.titulo;
    dr.pontos = n_pontos;
    dr.rastreabilidade_vinculada = rastreado;
    dr.agenda = agenda;
    dr.ensaios_no_grupo = n_grupo;
    resultado.resumo = montar_resumo_salvo(dr);

    ConfigDialogoResultado cfg;
    cfg.resumo = resultado.resumo;
    cfg.permitir_grupo = n_grupo > 1;
    cfg.titulo_individual = doc.completo ? QStringLiteral("GERAR LAUDO TÉCNICO INDIVIDUAL")
                                         : QStringLiteral("GERAR RELATÓRIO INDIVIDUAL");
    cfg.titulo_grupo = (tecnico ? QStringLiteral("GERAR LAUDO DO GRUPO (%1)")
                                : QStringLiteral("GERAR RELATÓRIO DO GRUPO (%1)"))
                           .arg(n_grupo);
    cfg.listar_amostras = g.listar_amostras;
    cfg.marca_agenda = g.marca_agenda;
    cfg.sincronizar_agenda = g.sincronizar_agenda;
    cfg.gerar_individual = g.gerar_relatorio_individual;
    cfg.gerar_grupo = g.gerar_relatorio_grupo;
    resultado.concluido = true;
    resultado.escolha = dialogo_novo_ensaio_semelhante(g.pai, cfg);
  } catch (const std::exception& e) {
    erro_ao_salvar(texto_erro(e));
    return resultado;
  }

  const EscolhaResultado& escolha = resultado.escolha;
  if (escolha.tipo == QLatin1String("agenda") && escolha.amostra_id) {
    if (g.preparar_ensaio_agendado) g.preparar_ensaio_agendado(*escolha.amostra_id);
  } else if (escolha.tipo == QLatin1String("semelhante")) {
    if (g.preparar_semelhante) g.preparar_semelhante(modelo);
  } else if (escolha.tipo == QLatin1String("branco")) {
    if (g.abrir_novo_em_branco) g.abrir_novo_em_branco();
  }
  return resultado;
}

}  // namespace korva
