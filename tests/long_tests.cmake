# The tests that take many seconds, with about that many seconds as their
# cost (under the sanitizers, where they are longest). CTest starts tests in
# falling order of cost; without these, a run on a fresh build, which has
# no timings of its own yet, could start one of them last and end waiting
# on it alone. CTest passes over a name it does not know: the test
# long_tests_exist fails on it instead.
set_tests_properties(HostileText.NoCommandPassesEscapeSequencesToTheTerminal PROPERTIES COST 14)
set_tests_properties(HostileText.NamesNeverForgeARowOrAColumn PROPERTIES COST 5)
set_tests_properties(TavroCompletion.CandidatesByFlagAndCommand PROPERTIES COST 10)
set_tests_properties(TavroCompletion.InteractiveBashKeepsWordsWithEqualsAndColons PROPERTIES COST 8)
set_tests_properties(TavroCli.AFullDeviceFailsEveryCommand PROPERTIES COST 6)
set_tests_properties(McpServing.AnEightMegabyteStreamedResultPassesWhole PROPERTIES COST 10)
set_tests_properties(ReadmeJson.TheListedCommandsWriteWhatTheReadmeSays PROPERTIES COST 7)
set_tests_properties(HostileCompletion.BashReadsTheCompletedWordBackAsItIs PROPERTIES COST 20)
set_tests_properties(HostileCompletion.ZshReadsTheCompletedWordBackAsItIs PROPERTIES COST 25)
set_tests_properties(HostileCompletion.FishReadsTheCompletedWordBackAsItIs PROPERTIES COST 15)
set_tests_properties(TavroCompletion.ZshCompletesOnTheFirstTabOfANewShell PROPERTIES COST 8)
set_tests_properties(McpBounds.AHugeLineIsNotKept PROPERTIES COST 5)
set_tests_properties(McpBounds.AMessageOfTinyMembersCostsAboutItsSize PROPERTIES COST 15)
set_tests_properties(McpBounds.AnErrorAnswerCostsTheBridgeAFewTimesItsSize PROPERTIES COST 12)
set_tests_properties(McpBounds.TheRemotesInstructionsCostAFewTimesTheirSize PROPERTIES COST 5)
set_tests_properties(ConfigFile.ASignalBeforeTheRenameLeavesNoFileBeside PROPERTIES COST 4)
set_tests_properties(TavroKeyring.AKeyringThatStopsAnsweringIsSaid PROPERTIES COST 15)
set_tests_properties(SignInSignal.AWithdrawalThatFailsSaysTheTokenStaysValid PROPERTIES COST 6)
