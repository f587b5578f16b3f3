/*
 * Carries one press of SALVAR from the finished run to the operator's next step.
 * salvar_resultado_ensaio passes the run to the session, which returns plain data, and turns that
 * data into dialogs, console lines, panel texts and button states. A refusal or an error ends the
 * flow early; otherwise the summary goes into the result dialog and the choice made there calls
 * the matching hook. The small helpers above it map the outcome's messages onto the dialog
 * presenter and the output line hook.
 */
#include "run/salvar_resultado.h"

#include <cstdio>

#include "base/formato.h"
#include "run/controlador_ensaio.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

// The hook replaces stdout altogether rather than copying to it. The fallback writes UTF-8
// whatever the locale and flushes each line, so a warning shows at once even when stdout is
// buffered.
void escrever(const GanchosSalvar& g, const QString& linha) {
  if (g.escrever_linha) {
    g.escrever_linha(linha);
    return;
  }
  std::fputs(linha.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Without a default case, compilers that check enum switches can point out a Tipo added later.
// Aviso leaves the switch to share the final return, which also serves any value outside the enum.
TipoDialogo tipo_dialogo(MensagemGravacao::Tipo t) {
  switch (t) {
    case MensagemGravacao::Tipo::Informacao:
      return TipoDialogo::Informacao;
    case MensagemGravacao::Tipo::Erro:
      return TipoDialogo::Erro;
    case MensagemGravacao::Tipo::Aviso:
      break;
  }
  return TipoDialogo::Aviso;
}

void mostrar(const GanchosSalvar& g, const MensagemGravacao& m) {
  avisar(g.pai, m.titulo, m.texto, tipo_dialogo(m.tipo));
}

}  // namespace

QString montar_resumo_salvo(const DadosResumoSalvo& d) {
  QStringList l;
  // Each empty QString becomes a blank line in the final join, which is how the paragraphs are
  // separated.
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
  // Nenhum adds no line, so a test without a scheduled sample says nothing of the schedule.
  if (d.agenda == VinculoAgenda::Vinculada)
    l << QStringLiteral("Agenda de amostras: marcada como REALIZADA");
  else if (d.agenda == VinculoAgenda::Falhou)
    l << QStringLiteral("Agenda de amostras: vínculo pendente de revisão");
  // A count of 0 or 1 adds nothing; 3 adds a blank line and then the sentence with 3 in it.
  if (d.ensaios_no_grupo > 1) {
    l << QString()
      << QStringLiteral("Foram encontrados %1 ensaios compatíveis para laudo conjunto.")
             .arg(d.ensaios_no_grupo);
  }
  return l.join(QLatin1Char('\n'));
}

ResultadoSalvar salvar_resultado_ensaio(ControladorEnsaio& controlador, Sessao& sessao,
                                        const GanchosSalvar& g) {
  ResultadoSalvar resultado;
  ExecucaoEnsaio& execucao = controlador.execucao();
  // Copied before the save, so preparar_semelhante later receives the record as it was saved, even
  // if a listener or a dialog hook changes the run's own record meanwhile.
  const DadosEnsaio modelo = execucao.dados_ensaio();  // the similar test's model
  const SaidaGravacao s = sessao.salvar_ensaio(execucao.tipo_selecionado(), modelo,
                                               execucao.estado(), execucao.vista().status.texto);
  // A refusal leaves id empty and concluido false. Only an invalidated run also loses the save
  // button here; after the other refusals the button stays as it was.
  if (s.mensagem_recusa) {
    mostrar(g, *s.mensagem_recusa);
    if (s.recusa == RecusaGravacao::Invalidado) execucao.desabilitar_salvar();
    return resultado;
  }
  resultado.id = s.id;
  // Stored: from here on a second press must never store it again, whatever failed after.
  if (s.id) controlador.marcar_salvo(*s.id);
  for (const MensagemGravacao& m : s.avisos) mostrar(g, m);
  for (const QString& linha : s.linhas) escrever(g, linha);
  // The id may already be set at this point: a caller can then see id filled with concluido false,
  // meaning written but not finished.
  if (s.erro) {
    avisar(g.pai, QStringLiteral("Erro ao salvar"),
           QStringLiteral("Não foi possível salvar o ensaio.\n\nErro: %1").arg(*s.erro),
           TipoDialogo::Erro);
    return resultado;
  }

  // Past both early returns the id is read without a check, so an outcome with neither a refusal
  // message nor an error must carry one.
  const long long id = *s.id;
  execucao.definir_status_painel(execucao.vista().status,
                                 QStringLiteral("Ensaio salvo com sucesso - ID %1").arg(id));
  const int n_grupo = s.ensaios_no_grupo;
  const bool tecnico = s.grupo_tecnico;
  const QString base_grupo =
      tecnico ? QStringLiteral("LAUDO TÉCNICO DO GRUPO") : QStringLiteral("RELATÓRIO DO GRUPO");
  // With a complete group of 3 the group button reads "LAUDO TÉCNICO DO GRUPO (3)" and is enabled;
  // with a single test the count is dropped and the button is disabled.
  execucao.definir_relatorios_salvos(
      s.documento.completo ? QStringLiteral("LAUDO TÉCNICO")
                           : QStringLiteral("RELATÓRIO DE ENSAIO"),
      n_grupo > 1 ? QStringLiteral("%1 (%2)").arg(base_grupo).arg(n_grupo) : base_grupo,
      n_grupo > 1);
  resultado.resumo = montar_resumo_salvo(s.resumo);

  ConfigDialogoResultado cfg;
  cfg.resumo = resultado.resumo;
  cfg.permitir_grupo = n_grupo > 1;
  cfg.titulo_individual = s.documento.completo ? QStringLiteral("GERAR LAUDO TÉCNICO INDIVIDUAL")
                                               : QStringLiteral("GERAR RELATÓRIO INDIVIDUAL");
  cfg.titulo_grupo = (tecnico ? QStringLiteral("GERAR LAUDO DO GRUPO (%1)")
                              : QStringLiteral("GERAR RELATÓRIO DO GRUPO (%1)"))
                         .arg(n_grupo);
  cfg.listar_amostras = g.listar_amostras;
  cfg.marca_agenda = g.marca_agenda;
  cfg.sincronizar_agenda = g.sincronizar_agenda;
  cfg.gerar_individual = g.gerar_relatorio_individual;
  cfg.gerar_grupo = g.gerar_relatorio_grupo;
  // Set before the choice is acted on, so closing the dialog without choosing still counts as a
  // completed save.
  resultado.concluido = true;
  resultado.escolha = dialogo_novo_ensaio_semelhante(g.pai, cfg);

  const EscolhaResultado& escolha = resultado.escolha;
  // "agenda" without a sample id matches none of the branches and does nothing, as does any type
  // not listed here.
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
